#pragma once

namespace qb {

// Adds the certificate authorities named by SSL_CERT_FILE (a PEM bundle) and
// SSL_CERT_DIR (a folder of PEM files) to those every request trusts, as
// OpenSSL's own tools do, so a site signed by a private authority can be
// collected. Call before the first request; unset or unreadable, nothing changes.
void trustEnvironmentCertificates();

} // namespace qb
