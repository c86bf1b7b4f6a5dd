#!/usr/bin/env python3
"""Serves a small Japanese test site on 127.0.0.1 for trying Quillbarrow by hand.

    scripts/demosite.py [port]     (default 8765; the start URL is http://127.0.0.1:PORT/index.html)

Pages come in Shift_JIS (declared), EUC-JP (undeclared), ISO-2022-JP and UTF-8; each links a few
files of several types.
"""
import http.server
import os
import random
import sys
import tempfile

PAGES = {
    "index.html": ("shift_jis", True, "トップページ", ["euc.html", "jis.html", "utf8.html", "sub/"]),
    "euc.html": ("euc_jp", False, "EUCのページ", ["index.html"]),
    "jis.html": ("iso2022_jp", False, "JISのページ", []),
    "utf8.html": ("utf-8", True, "UTF-8のページ", []),
    "sub/index.html": ("shift_jis", True, "下の階層", ["../index.html"]),
}
FILES = ["写真1.jpg", "photo2.jpg", "anim.gif", "setup.exe", "song.mp3", "docs/manual.pdf", "pack.zip"]


def page(name, enc, declare, title, links):
    meta = f'<meta http-equiv="Content-Type" content="text/html; charset={enc.replace("_", "-")}">' if declare else ""
    rows = [f'<a href="{l}">{l} へのリンク</a><br>' for l in links]
    prefix = "../" if "/" in name else ""
    rows += [f'<a href="{prefix}files/{f}">ファイル {f}</a><br>' for f in FILES]
    rows.append(f'<img src="{prefix}files/photo2.jpg" alt="写真">')
    html = f"<html><head>{meta}<title>{title}</title></head><body><h1>{title}</h1>\n" + "\n".join(rows) + "\n</body></html>\n"
    return html.encode(enc)


def build(root):
    rnd = random.Random(7)
    for name, (enc, declare, title, links) in PAGES.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(page(name, enc, declare, title, links))
    for f in FILES:
        path = os.path.join(root, "files", f)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(bytes(rnd.getrandbits(8) for _ in range(20000 + rnd.randrange(5000))))


def main():
    port = int(sys.argv[1]) if len(sys.argv) > 1 else 8765
    root = tempfile.mkdtemp(prefix="quillbarrow-site-")
    build(root)
    os.chdir(root)
    handler = http.server.SimpleHTTPRequestHandler
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as httpd:
        print(f"Serving {root} at http://127.0.0.1:{port}/index.html", flush=True)
        httpd.serve_forever()


if __name__ == "__main__":
    main()
