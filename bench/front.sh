# Sourced by the benchmarks: an HTTPS front before a loopback server, from Debian's nginx and a
# throw-away certificate authority made for the round.
#   front_start WORK HOST:PORT [REQUESTS]
# starts nginx in WORK/front proxying to HOST:PORT, with HTTP/2 on port $front_h2 and HTTP/1.1 only
# on port $front_h1, both on 127.0.0.1, and ending each connection after REQUESTS requests (nginx's
# default 1000; GOAWAY on HTTP/2). The authority's certificate is $front_ca. front_stop ends it.

front_freeport() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

front_start() {
  local dir=$1/front back=$2 requests=${3:-1000}
  mkdir -p "$dir/tmp"
  (
    cd "$dir" &&
      openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj "/CN=bench authority" \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign" &&
      openssl req -newkey rsa:2048 -nodes -keyout front.key -out front.csr -subj "/CN=127.0.0.1" &&
      printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >ext.cnf &&
      openssl x509 -req -in front.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out front.pem -days 2 -extfile ext.cnf
  ) >"$dir/openssl.log" 2>&1 || { echo "front: openssl failed" >&2; cat "$dir/openssl.log" >&2; return 1; }
  front_ca=$dir/ca.pem
  front_h2=$(front_freeport)
  front_h1=$(front_freeport)
  local proxy='location / { proxy_pass http://site; proxy_http_version 1.1; proxy_set_header Connection ""; proxy_buffering off; }'
  cat >"$dir/nginx.conf" <<CONF
worker_processes 1;
pid $dir/nginx.pid;
error_log $dir/error.log;
events { worker_connections 4096; }
http {
  access_log off;
  client_body_temp_path $dir/tmp/body; proxy_temp_path $dir/tmp/proxy;
  fastcgi_temp_path $dir/tmp/fcgi; uwsgi_temp_path $dir/tmp/uwsgi; scgi_temp_path $dir/tmp/scgi;
  ssl_certificate $dir/front.pem; ssl_certificate_key $dir/front.key;
  keepalive_requests $requests;
  upstream site { server $back; keepalive 256; }
  server { listen 127.0.0.1:$front_h2 ssl http2; $proxy }
  server { listen 127.0.0.1:$front_h1 ssl; $proxy }
}
CONF
  nginx -c "$dir/nginx.conf" -p "$dir" 2>"$dir/start.log" ||
    { echo "front: nginx did not start" >&2; cat "$dir/start.log" >&2; return 1; }
  local _
  for _ in $(seq 50); do [[ -s $dir/nginx.pid ]] && break; sleep 0.1; done
  front_pidfile=$dir/nginx.pid
}

front_stop() {
  [[ -n ${front_pidfile:-} && -s $front_pidfile ]] && kill "$(cat "$front_pidfile")" 2>/dev/null
  front_pidfile=
}
