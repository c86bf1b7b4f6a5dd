/*
 * Widens Qt's default TLS configuration with PEM certificates read from the file and folders that
 * two environment variables name; configurations already copied from the default keep their old
 * set.
 */
#include "platform/tlstrust.h"

#include <QDir>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>

namespace qb {

void trustEnvironmentCertificates()
{
    const QString file = qEnvironmentVariable("SSL_CERT_FILE");
    const QString dir = qEnvironmentVariable("SSL_CERT_DIR");
    if ((file.isEmpty() && dir.isEmpty()) || !QSslSocket::supportsSsl())
        return;
    QList<QSslCertificate> extra;
    if (!file.isEmpty())
        extra += QSslCertificate::fromPath(file, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    // OpenSSL reads a colon-separated list of folders.
    for (const QString& d : dir.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        extra += QSslCertificate::fromPath(
            QDir(d).filePath(QStringLiteral("*")), QSsl::Pem, QSslCertificate::PatternSyntax::Wildcard);
    if (extra.isEmpty())
        return;
    // The authorities are added to a copy of the default, so those already there stay; nothing
    // takes effect until the copy is set back.
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificates(extra);
    QSslConfiguration::setDefaultConfiguration(conf);
}

} // namespace qb
