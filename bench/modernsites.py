#!/usr/bin/env python3
"""Loopback sites that look like what present-day sites emit, for bench/modern.sh.

  modernsites.py serve SITE LOG      serves SITE on 127.0.0.1 (a port the system picks), prints
                                     "URL http://127.0.0.1:PORT/" and logs every request to LOG
  modernsites.py check SITE DIR LOG FROM TO
                                     which full-size pictures a tool stored below DIR, and for each
                                     missed one what lines FROM..TO of LOG show about it
  modernsites.py list                the sites

SITE is blog, board, forms or trap. Every picture carries a marker in its bytes: a full-size
picture "QBFULL SITE-NN;", a smaller copy of it "QBPART SITE-NN ...;". A full-size picture counts
as found when some stored file holds its marker, whatever the tool named the file.
Standard library only; nothing but 127.0.0.1 is ever contacted.
"""

import gzip
import json
import zlib
import os
import random
import re
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

# ---------------------------------------------------------------- pictures


def jpeg(marker, width, height, size, seed):
    """A JPEG-shaped file: real SOI/JFIF/SOF0 headers (so readers of the header see its size in
    pixels), the marker in a comment, and filler scan data up to about `size` bytes."""

    def seg(code, body):
        return bytes([0xFF, code]) + (len(body) + 2).to_bytes(2, "big") + body

    head = b"\xff\xd8"
    head += seg(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00")
    head += seg(0xFE, marker.encode())
    head += seg(0xDB, b"\x00" + bytes([1] * 64))
    sof = b"\x08" + height.to_bytes(2, "big") + width.to_bytes(2, "big")
    sof += b"\x03\x01\x22\x00\x02\x11\x00\x03\x11\x00"
    head += seg(0xC0, sof)
    head += seg(0xC4, b"\x00" + b"\x01" + b"\x00" * 15 + b"\x00")
    head += seg(0xDA, b"\x03\x01\x00\x02\x00\x03\x00\x00\x3f\x00")
    fill = max(0, size - len(head) - 2)
    body = random.Random(seed).randbytes(fill).replace(b"\xff", b"\x00")
    return head + body + b"\xff\xd9"


def png(marker, size, seed):
    body = random.Random(seed).randbytes(max(0, size - 60))
    return b"\x89PNG\r\n\x1a\n" + b"\x00\x00\x00\x0dIHDR\x00\x00\x00\x20\x00\x00\x00\x20\x08\x06\x00\x00\x00" + \
        b"\x00\x00\x00\x00" + b"tEXt" + marker.encode() + body


def webp(marker, size, seed):
    body = marker.encode() + random.Random(seed).randbytes(max(0, size - 40))
    return b"RIFF" + (len(body) + 4).to_bytes(4, "little") + b"WEBPVP8 " + body


class Site:
    """Static files (path -> (content type, bytes)), dynamic pages, and the full-size pictures
    with how each is reached (for the report of what a tool missed)."""

    def __init__(self, name, charset="utf-8"):
        self.name = name
        self.charset = charset
        self.files = {}
        self.full = {}  # marker -> (url path, where it is linked from, how)
        self.pages = {}  # exact path (with query) -> function(host) -> (type, bytes)
        self.copies = {}  # tag -> smaller copies' paths

    def pic(self, path, num, variant=None, w=2048, h=1365, kind="jpeg"):
        tag = f"{self.name}-{num:02d}"
        marker = f"QBFULL {tag};" if variant is None else f"QBPART {tag} {variant};"
        seed = zlib.crc32(f"{self.name}{path}".encode())
        if kind == "jpeg":
            size = 180_000 + num * 7_000 if variant is None else 6_000 + w * 20
            data = jpeg(marker, w, h, size, seed)
            ctype = "image/jpeg"
        elif kind == "png":
            data, ctype = png(marker, 3_000, seed), "image/png"
        else:
            data, ctype = webp(marker, 90_000, seed), "image/webp"
        self.files[path] = (ctype, data)
        if variant is not None:
            self.copies.setdefault(tag, []).append(path)
        return tag

    def full_pic(self, path, num, where, how, w=2048, h=1365):
        tag = self.pic(path, num, None, w, h)
        self.full[tag] = (path, where, how)
        return tag

    def page(self, path, fn):
        self.pages[path] = fn


def enc(s):
    return s.encode("utf-8")


# ---------------------------------------------------------------- (a) a CMS photo blog

U5 = "/wp-content/uploads/2024/05/"
U8 = "/wp-content/uploads/2024/08/"
U9 = "/wp-content/uploads/2024/09/"
THEME = "/wp-content/themes/lumen/"


def blog():
    s = Site("blog")
    q = urllib.parse.quote

    def variants(base, num, sizes, ext=".jpg"):
        for w, h in sizes:
            s.pic(f"{base}-{w}x{h}{ext}", num, f"{w}w", w, h)

    # Full-size pictures, each reached the way one of today's themes or plugins writes it.
    s.full_pic(U5 + "shrine-gate.jpg", 1, "/", "srcset, largest width 2048w")
    variants(U5 + "shrine-gate", 1, [(300, 200), (768, 512), (1024, 683)])
    s.full_pic(U5 + "tea-house.jpg", 2, "/", "lightbox <a href> around a 150x150 thumbnail")
    variants(U5 + "tea-house", 2, [(150, 150)])
    s.full_pic(U5 + "river-boats.jpg", 3, "/", "lazysizes data-src (src is a data: placeholder)")
    s.full_pic(U5 + "night-market.jpg", 4, "/", "WP Rocket data-lazy-srcset, largest 1600w")
    variants(U5 + "night-market", 4, [(300, 200), (1024, 683)])
    s.full_pic(U5 + "lantern.jpg", 5, "/", "Jetpack carousel data-orig-file (src and srcset are smaller)")
    variants(U5 + "lantern", 5, [(300, 200), (1024, 683)])
    s.full_pic(U5 + "harbour.jpg", 6, "/", "<img src> with a query: harbour.jpg?ver=2")
    s.full["blog-07"] = ("/img.php?id=7", "/index.php?p=42", "<a href=/img.php?id=7> answered image/jpeg")
    s.full_pic(U5 + "桜.jpg", 8, "/index.php?p=42", "percent-escaped Japanese name %E6%A1%9C.jpg")
    s.full_pic(U5 + "紅葉.jpg", 9, "/index.php?p=42", "raw UTF-8 Japanese name in an <a href>")
    variants(U5 + "紅葉", 9, [(300, 200)])
    s.full_pic(U8 + "dsc_0010.jpg", 10, "/gallery.php", "gallery <a href> to the full size")
    s.full_pic(U8 + "dsc_0011.jpg", 11, "/gallery.php", "gallery <a href> to the full size")
    s.full_pic(U8 + "dsc_0016.JPG", 16, "/gallery.php", "gallery <a href>, upper-case .JPG")
    s.full_pic(U8 + "dsc_0012.jpg", 12, "/gallery.php?page=2", "gallery <a href> to the full size")
    s.full_pic(U8 + "dsc_0013.jpeg", 13, "/gallery.php?page=2", "gallery <a href>, .jpeg")
    s.full_pic(U8 + "dsc_0014.jpeg", 14, "/gallery.php?page=3", "gallery <a href>, .jpeg")
    s.full_pic(U8 + "dsc_0015.jpg", 15, "/gallery.php?page=3", "gallery <a href> to the full size")
    for n, ext in [(10, ".jpg"), (11, ".jpg"), (16, ".JPG"), (12, ".jpg"), (13, ".jpeg"), (14, ".jpeg"), (15, ".jpg")]:
        variants(U8 + f"dsc_00{n}", n, [(150, 150), (300, 300)], ext)
    s.full_pic(U8 + "header-mountains.jpg", 17, THEME + "style.css?ver=6.5.2",
               "url() in the theme's external stylesheet, relative to it")
    s.full_pic(U8 + "fireworks.jpg", 18, "/archives/2024/08/summer-trip",
               "relative <img src> resolved against <base href> (the site's root)")
    s.full_pic(U8 + "fish&chips.jpg", 19, "/archives/2024/08/summer-trip", "<a href> with &amp; in the name")
    variants(U8 + "fish&chips", 19, [(300, 200)])
    s.full_pic(U8 + "pier.jpg", 20, "/archives/2024/08/summer-trip",
               "<picture>: a webp source, then a jpeg source whose srcset's largest is 2400w")
    variants(U8 + "pier", 20, [(1200, 800)])
    s.pic(U8 + "pier.webp", 20, "webp", kind="webp")
    s.full_pic(U9 + "portrait.jpg", 21, "/about", "srcset with densities, 2x")
    s.pic(U9 + "portrait-600.jpg", 21, "1x", 600, 900)
    s.full_pic(U9 + "studio.jpg", 22, "/about", "data-full on a zoom link (href=#)")
    s.pic(U9 + "studio-640.jpg", 22, "640w", 640, 427)
    s.full_pic(U9 + "alley.jpg", 23, "/gallery.php?page=2",
               "JSON in an inline <script>, escaped slashes")
    variants(U9 + "alley", 23, [(150, 150)])
    s.full_pic(U9 + "temple.jpg", 24, "/page/2/", "only as og:image; the post shows the 1024 copy")
    variants(U9 + "temple", 24, [(1024, 683)])
    s.full_pic(U9 + "kimono.jpg", 25, "/?attachment_id=125", "srcset on an attachment page reached by a query URL")
    variants(U9 + "kimono", 25, [(300, 200), (1024, 683)])
    s.full_pic(U9 + "雪景色.jpg", 26, "/index.php/2024/09/autumn/",
               "lightbox <a href> with a raw Japanese name on a PATH_INFO page")
    variants(U9 + "雪景色", 26, [(300, 200)])
    s.full_pic(U9 + "castle.jpg", 27, "/photo/5127", "data-lazy-src on an extensionless attachment page")
    s.files["/img.php?id=7"] = ("image/jpeg", jpeg("QBFULL blog-07;", 2048, 1365, 230_000, 7))
    s.files["/img.php?id=7&size=thumb"] = ("image/jpeg", jpeg("QBPART blog-07 thumb;", 150, 150, 9_000, 8))
    s.pic(THEME + "images/logo.png", 90, "logo", kind="png")
    s.pic(U5 + "cropped-icon-32x32.png", 91, "icon", kind="png")
    s.pic(U5 + "cropped-icon-192x192.png", 92, "icon", kind="png")
    s.files[THEME + "style.css?ver=6.5.2"] = ("text/css", enc(
        "/*\nTheme Name: Lumen\nVersion: 2.3.1\n*/\n"
        ":root{--accent:#c0392b}body{margin:0;font:16px/1.7 \"Hiragino Sans\",\"Noto Sans JP\",sans-serif}\n"
        ".site-header{background:#222 url(\"../../uploads/2024/08/header-mountains.jpg\") center/cover no-repeat;"
        "min-height:320px}\n.site-logo{background:url(images/logo.png) no-repeat}\n"
        "@font-face{font-family:Lumen;src:url(fonts/lumen.woff2) format(\"woff2\")}\n"
        ".wp-block-image img{max-width:100%;height:auto}\n"))
    s.files[THEME + "fonts/lumen.woff2"] = ("font/woff2", b"wOF2" + bytes(2000))
    s.files["/wp-includes/js/jquery/jquery.min.js?ver=3.7.1"] = ("application/javascript", enc("/*! jQuery v3.7.1 */\n" + "void 0;" * 3000))
    s.files["/wp-includes/js/wp-emoji-release.min.js?ver=6.5.2"] = ("application/javascript", enc("!function(e){}(window);"))
    s.files["/wp-content/plugins/lightbox/js/lightbox.min.js?ver=2.11.4"] = (
        "application/javascript", enc("(function(){var l={};window.lightbox=l})();"))
    s.files["/wp-content/plugins/lazysizes/lazysizes.min.js"] = ("application/javascript", enc("window.lazySizes={};"))
    s.files["/wp-includes/css/dist/block-library/style.min.css?ver=6.5.2"] = (
        "text/css", enc(".wp-block-gallery{display:flex}.wp-block-image{margin:0 0 1em}"))

    def head(host, title, extra=""):
        return f"""<!DOCTYPE html>
<html lang="ja">
<head>
<meta charset="UTF-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{title} &#8211; 光と影の写真帖</title>
<meta name='robots' content='max-image-preview:large' />
<link rel="alternate" type="application/rss+xml" title="光と影の写真帖 &raquo; フィード" href="http://{host}/feed/" />
<link rel='stylesheet' id='wp-block-library-css' href='http://{host}/wp-includes/css/dist/block-library/style.min.css?ver=6.5.2' media='all' />
<link rel='stylesheet' id='lumen-style-css' href='http://{host}{THEME}style.css?ver=6.5.2' media='all' />
<script src="http://{host}/wp-includes/js/jquery/jquery.min.js?ver=3.7.1" id="jquery-core-js"></script>
<script src="http://{host}/wp-includes/js/wp-emoji-release.min.js?ver=6.5.2" defer></script>
<link rel="https://api.w.org/" href="http://{host}/wp-json/" />
<link rel="EditURI" type="application/rsd+xml" title="RSD" href="http://{host}/xmlrpc.php?rsd" />
<link rel="icon" href="http://{host}{U5}cropped-icon-32x32.png" sizes="32x32" />
<link rel="apple-touch-icon" href="http://{host}{U5}cropped-icon-192x192.png" />
{extra}
</head>
<body class="home blog wp-embed-responsive">
<header class="site-header"><a class="site-logo" href="http://{host}/" rel="home">光と影の写真帖</a>
<nav class="main-navigation"><ul id="primary-menu" class="menu">
<li class="menu-item"><a href="http://{host}/">ホーム</a></li>
<li class="menu-item"><a href="http://{host}/gallery.php">ギャラリー</a></li>
<li class="menu-item"><a href="http://{host}/about">プロフィール</a></li>
<li class="menu-item"><a href="http://{host}/?cat=3">旅</a></li>
</ul></nav></header>
<main id="main" class="site-main">
"""

    def foot(host):
        return f"""</main>
<aside class="widget-area"><section class="widget widget_search"><form role="search" method="get" action="http://{host}/">
<input type="search" name="s" placeholder="検索 &hellip;"></form></section>
<section class="widget"><h2>メタ情報</h2><ul><li><a href="http://{host}/wp-login.php">ログイン</a></li>
<li><a href="http://{host}/feed/">投稿フィード</a></li><li><a href="http://{host}/comments/feed/">コメントフィード</a></li></ul></section></aside>
<footer class="site-footer">&copy; 2024 光と影の写真帖 &middot; Powered by WordPress</footer>
<script src="http://{host}/wp-content/plugins/lightbox/js/lightbox.min.js?ver=2.11.4"></script>
<script src="http://{host}/wp-content/plugins/lazysizes/lazysizes.min.js" async></script>
</body></html>
"""

    def html(body):
        return ("text/html; charset=UTF-8", enc(body))

    placeholder = "data:image/svg+xml,%3Csvg%20xmlns='http://www.w3.org/2000/svg'%20viewBox='0%200%201024%20683'%3E%3C/svg%3E"

    def home(host):
        h = f"http://{host}"
        return html(head(host, "ホーム", f'<meta property="og:image" content="{h}{U5}shrine-gate.jpg" />') + f"""
<article class="post-11 post type-post"><h2 class="entry-title"><a href="{h}/index.php?p=42" rel="bookmark">春の京都を歩く</a></h2>
<figure class="wp-block-image size-large"><img decoding="async" width="1024" height="683" src="{h}{U5}shrine-gate-1024x683.jpg"
 alt="" class="wp-image-101" srcset="{h}{U5}shrine-gate-1024x683.jpg 1024w, {h}{U5}shrine-gate-300x200.jpg 300w, {h}{U5}shrine-gate-768x512.jpg 768w, {h}{U5}shrine-gate.jpg 2048w"
 sizes="(max-width: 1024px) 100vw, 1024px" /></figure>
<p>朝の鳥居。<a href="{h}/index.php?p=42#more-42" class="more-link">続きを読む</a></p>
<a href="{h}{U5}tea-house.jpg" data-lightbox="spring" data-title="茶屋"><img loading="lazy" src="{h}{U5}tea-house-150x150.jpg" width="150" height="150" alt="茶屋"></a>
<img class="lazyload" src="{placeholder}" data-src="{h}{U5}river-boats.jpg" alt="川の舟">
<img width="1024" height="683" src="{placeholder}" class="attachment-large" alt="" data-lazy-srcset="{h}{U5}night-market-1024x683.jpg 1024w, {h}{U5}night-market-300x200.jpg 300w, {h}{U5}night-market.jpg 1600w"
 data-lazy-sizes="(max-width: 1024px) 100vw, 1024px" data-lazy-src="{h}{U5}night-market-1024x683.jpg" /><noscript><img width="1024" height="683" src="{h}{U5}night-market-1024x683.jpg" class="attachment-large" alt="" /></noscript>
<img data-attachment-id="88" data-permalink="{h}/photo/88" data-orig-file="{h}{U5}lantern.jpg" data-orig-size="2048,1365"
 data-comments-opened="1" data-image-title="lantern" data-medium-file="{h}{U5}lantern-300x200.jpg" data-large-file="{h}{U5}lantern-1024x683.jpg"
 src="{h}{U5}lantern-1024x683.jpg" srcset="{h}{U5}lantern-1024x683.jpg 1024w, {h}{U5}lantern-300x200.jpg 300w" width="1024" height="683" alt="提灯">
<img src="{h}{U5}harbour.jpg?ver=2" width="2048" height="1365" alt="港">
</article>
<article class="post-12 post"><h2 class="entry-title"><a href="{h}/archives/2024/08/summer-trip">夏の旅</a></h2></article>
<article class="post-13 post"><h2 class="entry-title"><a href="{h}/index.php/2024/09/autumn/">秋の庭</a></h2></article>
<nav class="navigation pagination"><a class="next page-numbers" href="{h}/page/2/">次のページ &raquo;</a></nav>
""" + foot(host))

    def home2(host):
        h = f"http://{host}"
        return html(head(host, "ページ 2", f'<meta property="og:image" content="{h}{U9}temple.jpg" />\n'
                                           f'<meta property="og:image:width" content="2048" />') + f"""
<article class="post-9 post"><h2 class="entry-title"><a href="{h}/?p=9">寺をたずねて</a></h2>
<figure class="wp-block-image"><img src="{h}{U9}temple-1024x683.jpg" width="1024" height="683" alt=""></figure>
<p><a href="{h}/?attachment_id=125" rel="attachment wp-att-125">着物の写真</a></p></article>
<nav class="navigation pagination"><a class="prev page-numbers" href="{h}/">&laquo; 前のページ</a></nav>
""" + foot(host))

    def post42(host):
        h = f"http://{host}"
        return html(head(host, "春の京都を歩く", f'<link rel="canonical" href="{h}/index.php?p=42" />') + f"""
<article class="post-42 post type-post status-publish"><h1 class="entry-title">春の京都を歩く</h1>
<p>写真をクリックすると原寸で開きます。</p>
<a href="/img.php?id=7"><img src="/img.php?id=7&amp;size=thumb" alt="" width="150" height="150"></a>
<figure class="wp-block-image"><img src="{h}{U5}%E6%A1%9C.jpg" alt="桜" width="2048" height="1365"></figure>
<a href="{h}{U5}紅葉.jpg" data-lightbox="spring"><img src="{h}{U5}紅葉-300x200.jpg" alt="紅葉"></a>
</article>
<div id="comments"><h2>コメント</h2><ol class="comment-list"><li id="comment-5">とても綺麗ですね。
<a rel="nofollow" class="comment-reply-link" href="{h}/index.php?p=42&amp;replytocom=5#respond">返信</a></li></ol>
<div id="respond"><form action="{h}/wp-comments-post.php" method="post"><textarea name="comment"></textarea></form></div></div>
""" + foot(host))

    def gallery(n):
        def fn(host):
            h = f"http://{host}"
            items = {1: [(10, ".jpg"), (11, ".jpg"), (16, ".JPG")], 2: [(12, ".jpg"), (13, ".jpeg")],
                     3: [(14, ".jpeg"), (15, ".jpg")]}[n]
            figs = "".join(
                f'<figure class="gallery-item"><a href="{h}{U8}dsc_00{i}{e}"><img width="150" height="150" src="{h}{U8}dsc_00{i}-150x150{e}" '
                f'class="attachment-thumbnail" srcset="{h}{U8}dsc_00{i}-150x150{e} 150w, {h}{U8}dsc_00{i}-300x300{e} 300w" sizes="(max-width: 150px) 100vw, 150px"></a></figure>\n'
                for i, e in items)
            extra = ""
            if n == 2:
                extra = ('<script id="lumen-gallery-js-extra">\nvar lumenGallery = {"items":[{"id":123,"full":"'
                         + f"{h}{U9}alley.jpg".replace("/", "\\/") + '","thumb":"'
                         + f"{h}{U9}alley-150x150.jpg".replace("/", "\\/") + '","w":2048,"h":1365}]};\n</script>\n'
                         '<div id="lumen-slider" class="slider"></div>\n')
            if n == 3:
                extra = f'<p><a href="{h}/photo/5127">写真のページ</a></p>\n'
            pages = " ".join(
                f'<a class="page-numbers" href="{h}/gallery.php' + ("" if k == 1 else f"?page={k}") + f'">{k}</a>'
                if k != n else f'<span aria-current="page" class="page-numbers current">{k}</span>' for k in (1, 2, 3))
            nxt = f' <a class="next page-numbers" href="{h}/gallery.php?page={n + 1}">次へ</a>' if n < 3 else ""
            return html(head(host, f"ギャラリー {n}") + f'<h1>ギャラリー</h1>\n<div class="gallery gallery-columns-3">\n{figs}</div>\n'
                        + extra + f'<nav class="pagination">{pages}{nxt}</nav>\n' + foot(host))
        return fn

    def summer(host):
        h = f"http://{host}"
        return html(head(host, "夏の旅", f'<base href="{h}/">') + """
<article class="post-12 post"><h1 class="entry-title">夏の旅</h1>
<figure class="wp-block-image"><img src="wp-content/uploads/2024/08/fireworks.jpg" alt="花火"></figure>
<p><a href="wp-content/uploads/2024/08/fish&amp;chips.jpg"><img src="wp-content/uploads/2024/08/fish&amp;chips-300x200.jpg" alt="フィッシュ&amp;チップス"></a></p>
<picture>
<source type="image/webp" srcset="wp-content/uploads/2024/08/pier.webp 2400w">
<source type="image/jpeg" srcset="wp-content/uploads/2024/08/pier-1200x800.jpg 1200w, wp-content/uploads/2024/08/pier.jpg 2400w">
<img src="wp-content/uploads/2024/08/pier-1200x800.jpg" alt="桟橋" width="1200" height="800">
</picture>
<p><a href="archives/2024/08/summer-trip#comments">コメント</a></p>
</article>
""" + foot(host))

    def about(host):
        h = f"http://{host}"
        return html(head(host, "プロフィール") + f"""
<h1>プロフィール</h1>
<img src="{h}{U9}portrait-600.jpg" srcset="{h}{U9}portrait-600.jpg 1x, {h}{U9}portrait.jpg 2x" width="600" height="900" alt="">
<p><a class="zoom" href="#" data-full="{h}{U9}studio.jpg"><img src="{h}{U9}studio-640.jpg" alt="スタジオ"></a></p>
""" + foot(host))

    def autumn(host):
        h = f"http://{host}"
        return html(head(host, "秋の庭") + f"""
<article class="post-13 post"><h1>秋の庭</h1>
<a href="{h}{U9}雪景色.jpg" rel="lightbox"><img src="{h}{U9}雪景色-300x200.jpg" alt="雪景色"></a></article>
""" + foot(host))

    def attachment(host):
        h = f"http://{host}"
        return html(head(host, "着物") + f"""
<div class="attachment"><img width="1024" height="683" src="{h}{U9}kimono-1024x683.jpg" class="attachment-large" alt=""
 srcset="{h}{U9}kimono-1024x683.jpg 1024w, {h}{U9}kimono-300x200.jpg 300w, {h}{U9}kimono.jpg 2048w" sizes="(max-width: 1024px) 100vw, 1024px"></div>
""" + foot(host))

    def photo(host):
        h = f"http://{host}"
        return html(head(host, "城") + f"""
<div class="attachment"><img class="lazy" src="{placeholder}" data-lazy-src="{h}{U9}castle.jpg" width="2048" height="1365" alt="城"></div>
""" + foot(host))

    def category(host):
        h = f"http://{host}"
        return html(head(host, "旅") + f"""<h1>カテゴリー: 旅</h1>
<article><h2><a href="{h}/archives/2024/08/summer-trip">夏の旅</a></h2></article>
<article><h2><a href="{h}/index.php?p=42">春の京都を歩く</a></h2></article>
""" + foot(host))

    def login(host):
        return html(f"""<!DOCTYPE html><html lang="ja"><head><meta charset="UTF-8"><title>ログイン</title></head>
<body class="login"><form name="loginform" action="http://{host}/wp-login.php" method="post"><input name="log"><input type="password" name="pwd"></form>
<p><a href="http://{host}/wp-login.php?action=lostpassword">パスワードをお忘れですか ?</a></p></body></html>""")

    s.page("/", home)
    s.page("/index.php", home)
    s.page("/page/2/", home2)
    s.page("/index.php?p=42", post42)
    s.page("/index.php?p=42&replytocom=5", post42)
    s.page("/?p=9", home2)
    s.page("/gallery.php", gallery(1))
    s.page("/gallery.php?page=1", gallery(1))
    s.page("/gallery.php?page=2", gallery(2))
    s.page("/gallery.php?page=3", gallery(3))
    s.page("/archives/2024/08/summer-trip", summer)
    s.page("/about", about)
    s.page("/index.php/2024/09/autumn/", autumn)
    s.page("/?attachment_id=125", attachment)
    s.page("/photo/5127", photo)
    s.page("/photo/88", photo)
    s.page("/?cat=3", category)
    s.page("/wp-login.php", login)
    s.page("/wp-login.php?action=lostpassword", login)
    s.page("/feed/", lambda host: ("application/rss+xml; charset=UTF-8", enc(
        f'<?xml version="1.0" encoding="UTF-8"?><rss version="2.0"><channel><title>光と影の写真帖</title>'
        f'<link>http://{host}/</link><item><title>春の京都を歩く</title><link>http://{host}/index.php?p=42</link></item></channel></rss>')))
    s.page("/comments/feed/", lambda host: ("application/rss+xml; charset=UTF-8", enc('<?xml version="1.0"?><rss version="2.0"><channel/></rss>')))
    s.page("/wp-json/", lambda host: ("application/json; charset=UTF-8", enc(json.dumps(
        {"name": "光と影の写真帖", "url": f"http://{host}", "routes": {"/wp/v2/media": {}}}))))
    s.page("/xmlrpc.php?rsd", lambda host: ("application/rsd+xml; charset=UTF-8", enc('<?xml version="1.0"?><rsd version="1.0"/>')))
    return s


# ---------------------------------------------------------------- (b) a Shift_JIS image board


def board():
    s = Site("board", "shift_jis")
    t = 1714000000
    how = {
        1: ("/main.cgi", "unquoted <A HREF=src/….jpg TARGET=_blank> around a thumbnail"),
        2: ("/main.cgi", "href=\"javascript:popup('src/….jpg')\""),
        3: ("/main.cgi", "onClick=\"window.open('src/….jpg',…)\" on the thumbnail"),
        4: ("/main.cgi", "<BODY BACKGROUND=img/kabe.jpg>"),
        5: ("/map.html", "<AREA HREF=src/….jpg> of an image map"),
        6: ("/room/6.html", "<IMG SRC=../src/….jpg> on a page an <AREA> links"),
        7: ("/main.cgi?page=2", "raw Shift_JIS Japanese name src/猫の写真.jpg"),
        8: ("/main.cgi", "<TD BACKGROUND=img/table-bg.jpg>"),
        9: ("/read.cgi?no=9", "<IMG SRC> on a reply page read.cgi?no=9"),
        10: ("/main.cgi", "<A HREF=src/….JPG>, upper case"),
        11: ("/main.cgi", "onClick=\"return openWin('src/….jpg',640,480)\" on <A HREF=#>"),
        12: ("/main.cgi", "full size in <IMG SRC WIDTH=160 HEIGHT=120>"),
        13: ("/log/2024.html", "<a href=../src/….jpg> on a page shown in an <IFRAME>"),
    }
    paths = {4: "/img/kabe.jpg", 7: "/src/猫の写真.jpg", 8: "/img/table-bg.jpg", 10: f"/src/{t + 10}.JPG"}
    for n, (where, text) in how.items():
        p = paths.get(n, f"/src/{t + n}.jpg")
        w, h = (1600, 1200) if n not in (4, 8) else (1024, 768)
        s.full_pic(p, n, where, text, w, h)
        if n in (1, 2, 3, 7, 10, 11):
            s.pic(f"/thumb/{t + n}s.jpg", n, "thumb", 200, 150)
    s.pic("/img/map.gif", 95, "map", 400, 100)
    s.files["/img/map.gif"] = ("image/gif", b"GIF89a\x90\x01\x64\x00\x00\x00\x00;QBPART board-95 map;")
    s.files["/img/new.gif"] = ("image/gif", b"GIF89a\x10\x00\x10\x00\x00\x00\x00;QBPART board-96 icon;")

    def sj(text, ctype="text/html"):
        return (ctype, text.encode("shift_jis", errors="replace"))

    meta = '<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=Shift_JIS">'
    s.page("/", lambda host: sj(f"""<HTML><HEAD>{meta}<TITLE>写真掲示板</TITLE></HEAD>
<FRAMESET COLS="160,*" BORDER=0>
<FRAME SRC=menu.html NAME=menu SCROLLING=auto>
<FRAME SRC=main.cgi NAME=main>
<NOFRAMES><BODY>フレーム対応のブラウザでご覧ください。<A HREF=main.cgi>掲示板へ</A></BODY></NOFRAMES>
</FRAMESET></HTML>"""))
    s.page("/menu.html", lambda host: sj(f"""<HTML><HEAD>{meta}<TITLE>メニュー</TITLE></HEAD>
<BODY BGCOLOR=#FFFFEE TEXT=#800000 LINK=#0000EE>
<FONT SIZE=2><B>メニュー</B><BR>
<A HREF=main.cgi TARGET=main>掲示板</A><BR>
<A HREF=past.html TARGET=main>過去ログ</A> <IMG SRC=img/new.gif><BR>
<A HREF=map.html TARGET=main>案内図</A><BR>
<A HREF="main.cgi?mode=admin" TARGET=main>管理用</A>
</FONT></BODY></HTML>"""))
    script = """<SCRIPT LANGUAGE="JavaScript"><!--
function popup(url){ window.open(url,'photo','width=820,height=620,scrollbars=yes'); }
function openWin(u,w,h){ window.open(u,'win','width='+w+',height='+h); return false; }
//--></SCRIPT>"""

    def post(no, name, body):
        return f"""<HR><INPUT TYPE=checkbox NAME="{no}" VALUE=delete><FONT COLOR=#CC1105><B>無題</B></FONT>
Name <FONT COLOR=#117743><B>{name}</B></FONT> 24/05/{no % 28 + 1:02d}(木)12:{no:02d}:00 No.{t + no} <A HREF=read.cgi?no={no}>返信</A>
<BLOCKQUOTE>{body}</BLOCKQUOTE>\n"""

    def main(host):
        posts = [
            post(1, "としあき", f"<A HREF=src/{t + 1}.jpg TARGET=_blank><IMG SRC=thumb/{t + 1}s.jpg BORDER=0 ALIGN=left WIDTH=200 HEIGHT=150 HSPACE=20></A>夕焼け"),
            post(2, "名無し", f"<A HREF=\"javascript:popup('src/{t + 2}.jpg')\"><IMG SRC=thumb/{t + 2}s.jpg BORDER=0></A>海です"),
            post(3, "名無し", f"<IMG SRC=thumb/{t + 3}s.jpg onClick=\"window.open('src/{t + 3}.jpg','photo','width=820,height=620')\" STYLE=\"cursor:pointer\">クリックで拡大"),
            post(9, "写真部", f"<TABLE><TR><TD BACKGROUND=img/table-bg.jpg WIDTH=300 HEIGHT=80>表の背景</TD></TR></TABLE>"),
            post(10, "名無し", f"<A HREF=src/{t + 10}.JPG><IMG SRC=thumb/{t + 10}s.jpg></A>デジカメそのまま"),
            post(11, "名無し", f"<A HREF=# onClick=\"return openWin('src/{t + 11}.jpg',640,480)\"><IMG SRC=thumb/{t + 11}s.jpg BORDER=0></A>"),
            post(12, "名無し", f"<IMG SRC=src/{t + 12}.jpg WIDTH=160 HEIGHT=120>縮小表示"),
        ]
        return sj(f"""<HTML><HEAD>{meta}<TITLE>写真掲示板</TITLE>{script}</HEAD>
<BODY BACKGROUND=img/kabe.jpg BGCOLOR=#FFFFEE TEXT=#800000>
<CENTER><FONT SIZE=5><B>写真掲示板</B></FONT></CENTER>
<FORM ACTION=main.cgi METHOD=POST ENCTYPE="multipart/form-data"><INPUT TYPE=file NAME=upfile><INPUT TYPE=submit VALUE=送信></FORM>
{''.join(posts)}<HR>
<TABLE ALIGN=left BORDER=1><TR><TD>[0] <A HREF=main.cgi?page=2>[1]</A></TD><TD><A HREF=main.cgi?page=2>次のページ</A></TD></TR></TABLE>
</BODY></HTML>""", "text/html; charset=Shift_JIS")

    def main2(host):
        return sj(f"""<HTML><HEAD>{meta}<TITLE>写真掲示板</TITLE></HEAD><BODY BACKGROUND=img/kabe.jpg BGCOLOR=#FFFFEE>
{post(7, "ねこ好き", f"<A HREF=src/猫の写真.jpg TARGET=_blank><IMG SRC=thumb/{t + 7}s.jpg></A>うちの猫")}<HR>
<A HREF=main.cgi>前のページ</A></BODY></HTML>""", "text/html; charset=Shift_JIS")

    s.page("/main.cgi", main)
    s.page("/main.cgi?page=1", main)
    s.page("/main.cgi?page=2", main2)
    s.page("/main.cgi?mode=admin", lambda host: sj(f"<HTML><HEAD>{meta}</HEAD><BODY>パスワード<FORM METHOD=POST><INPUT TYPE=password NAME=pass></FORM></BODY></HTML>"))
    for n in (1, 2, 3, 9, 10, 11, 12):
        body = f"<IMG SRC=src/{t + 9}.jpg>" if n == 9 else "レスはありません"
        s.page(f"/read.cgi?no={n}", lambda host, body=body: sj(
            f"<HTML><HEAD>{meta}<TITLE>返信</TITLE></HEAD><BODY BGCOLOR=#FFFFEE>{body}<HR><A HREF=main.cgi>掲示板に戻る</A></BODY></HTML>",
            "text/html; charset=Shift_JIS"))
    s.page("/read.cgi?no=7", lambda host: sj(f"<HTML><HEAD>{meta}</HEAD><BODY>レスはありません</BODY></HTML>"))
    s.page("/map.html", lambda host: sj(f"""<HTML><HEAD>{meta}<TITLE>案内図</TITLE></HEAD><BODY BGCOLOR=#FFFFEE>
<IMG SRC=img/map.gif USEMAP=#annai BORDER=0 WIDTH=400 HEIGHT=100>
<MAP NAME=annai>
<AREA SHAPE=rect COORDS=0,0,200,100 HREF=src/{t + 5}.jpg ALT=写真>
<AREA SHAPE=rect COORDS=200,0,400,100 HREF=room/6.html ALT=部屋>
</MAP></BODY></HTML>"""))
    s.page("/room/6.html", lambda host: sj(f"<HTML><HEAD>{meta}<TITLE>部屋</TITLE></HEAD><BODY><IMG SRC=../src/{t + 6}.jpg><BR><A HREF=../map.html>戻る</A></BODY></HTML>"))
    s.page("/past.html", lambda host: sj(f"""<HTML><HEAD>{meta}<TITLE>過去ログ</TITLE></HEAD><BODY BGCOLOR=#FFFFEE>
<B>過去ログ</B><BR><IFRAME SRC=log/2024.html WIDTH=600 HEIGHT=400 FRAMEBORDER=0></IFRAME></BODY></HTML>"""))
    s.page("/log/2024.html", lambda host: sj(f"""<HTML><HEAD>{meta}</HEAD><BODY>
<DL><DT>2024年5月<DD><a href=../src/{t + 13}.jpg target=_blank>{t + 13}.jpg</a> (1.2MB)</DL></BODY></HTML>"""))
    return s


# ---------------------------------------------------------------- (c) page URL forms

FORMS = ["list.php", "view.cgi", "page.asp", "item.aspx", "show.php?id=2", "p.html?x=1", "bbs.cgi?page=2",
         "noext", "dir/", "post.htm", "a.shtml", "index.php/2024/05/"]


def forms():
    s = Site("forms")
    for n, f in enumerate(FORMS, 1):
        s.full_pic(f"/images/form-{n:02d}.jpg", n, "/" + f, "<img src> on the page " + f, 1600, 1067)
        s.page("/" + f, lambda host, n=n, f=f: ("text/html; charset=UTF-8", enc(
            f'<!DOCTYPE html><html lang="ja"><head><meta charset="utf-8"><title>{f}</title></head><body>'
            f'<h1>{f}</h1><p><img src="/images/form-{n:02d}.jpg" width="1600" height="1067" alt=""></p>'
            f'<p><a href="/">戻る</a></p></body></html>')))
    links = "\n".join(f'<li><a href="/{f}">{f}</a></li>' for f in FORMS)
    s.page("/", lambda host: ("text/html; charset=UTF-8", enc(
        f'<!DOCTYPE html><html lang="ja"><head><meta charset="utf-8"><title>ページの形</title></head><body><ul>\n{links}\n</ul></body></html>')))
    return s


# ---------------------------------------------------------------- (d) crawler traps

BIG = 50 * 1024 * 1024


def trap():
    s = Site("trap")
    s.full_pic("/images/calendar.jpg", 1, "/calendar.php?month=2024-05", "<img> on every calendar page", 1200, 800)
    for i in range(1, 5):
        s.full_pic(f"/shop/img/item{i}.jpg", 1 + i, f"/shop/item.jsp;jsessionid=…?id={i}", "<img> on an item page", 1200, 800)
    for i in range(1, 4):
        s.full_pic(f"/forum/files/t{i}.jpg", 5 + i, f"/forum/viewtopic.php?t={i}&sid=…", "<img> on a topic page", 1200, 800)
    rng = random.Random(5)
    lock = threading.Lock()

    def sess():
        with lock:
            return "".join(rng.choice("0123456789ABCDEF") for _ in range(32))

    def html(body, title="罠"):
        return ("text/html; charset=UTF-8", enc(f'<!DOCTYPE html><html lang="ja"><head><meta charset="utf-8"><title>{title}</title></head><body>\n{body}\n</body></html>'))

    s.page("/", lambda host: html(f"""<h1>いろいろなページ</h1><ul>
<li><a href="/calendar.php?month=2024-05">予定表</a></li>
<li><a href="/shop/list.jsp;jsessionid={sess()}">ショップ</a></li>
<li><a href="/forum/index.php?sid={sess().lower()}">掲示板</a></li>
<li><a href="/loop/a.html">ぐるぐる</a></li>
<li><a href="/tags/photo/">タグ</a></li>
<li><a href="/archive/all.html">全記事（大きい）</a></li>
<li><a href="/deep/">深い階層</a></li></ul>"""))

    def month(path, query):
        m = re.fullmatch(r"month=(-?\d{1,6})-(\d\d)(?:&day=\d\d?)?", query or "")
        if not m:
            return None
        y, mo = int(m.group(1)), int(m.group(2))
        if not 1 <= mo <= 12:
            return None
        prev = (y, mo - 1) if mo > 1 else (y - 1, 12)
        nxt = (y, mo + 1) if mo < 12 else (y + 1, 1)
        # A day's view shows its month's widget: the same links as the month.
        days = "".join(f'<td><a href="/calendar.php?month={y}-{mo:02d}&amp;day={d}">{d}</a></td>' for d in (1, 10, 20))
        return html(f"""<h1>{y}年{mo}月</h1><img src="/images/calendar.jpg" alt="">
<a href="/calendar.php?month={prev[0]}-{prev[1]:02d}">&laquo; 前の月</a> <a href="/calendar.php?month={nxt[0]}-{nxt[1]:02d}">次の月 &raquo;</a>
<table><tr>{days}</tr></table>""")

    def shop(path, query):
        m = re.fullmatch(r"/shop/(list|item)\.jsp(?:;jsessionid=[0-9A-F]+)?", path)
        if not m:
            return None
        sid = sess()
        links = "".join(f'<li><a href="list.jsp;jsessionid={sid}?cat={c}">分類{c}</a></li>' for c in (1, 2, 3))
        links += "".join(f'<li><a href="item.jsp;jsessionid={sid}?id={i}">商品{i}</a></li>' for i in (1, 2, 3, 4))
        img = ""
        im = re.fullmatch(r"id=([1-4])", query or "")
        if m.group(1) == "item":
            if not im:
                return None
            img = f'<img src="/shop/img/item{im.group(1)}.jpg" alt="">'
        return html(f'{img}<ul>{links}</ul><a href="/">トップ</a>')

    def forum(path, query):
        if path not in ("/forum/index.php", "/forum/viewtopic.php"):
            return None
        qs = urllib.parse.parse_qs(query or "")
        sid = sess().lower()
        img = ""
        if path.endswith("viewtopic.php"):
            tnum = qs.get("t", [""])[0]
            if tnum not in ("1", "2", "3"):
                return None
            img = f'<img src="/forum/files/t{tnum}.jpg" alt="">'
        links = "".join(f'<li><a href="viewtopic.php?t={i}&amp;sid={sid}">話題{i}</a></li>' for i in (1, 2, 3))
        return html(f'{img}<ul>{links}</ul><a href="index.php?sid={sid}">一覧</a>')

    def loop(path, query):
        if path == "/loop/a.html":
            return html('<a href="b.html">b</a> <a href="./a.html#top">a</a>')
        if path == "/loop/b.html":
            return html('<a href="../loop/a.html">a</a> <a href="/loop/b.html">b</a>')
        if re.fullmatch(r"/tags/photo/(tags/photo/){0,200}", path):
            return html('<a href="tags/photo/">写真</a> <a href="/">トップ</a>')  # a relative link that should be absolute
        return None

    def deep(path, query):
        m = re.fullmatch(r"/deep/((?:[01]/){0,40})", path)
        if not m:
            return None
        return html('<a href="0/">0</a> <a href="1/">1</a> <a href="../">上へ</a>')

    s.dynamic = [month, shop, forum, loop, deep]
    s.page("/archive/all.html", "BIG")
    return s


def big_chunks(host):
    """A 50 MB archive page: text and tables, a link now and then back into the site."""
    row = ("<tr><td>2019-03-14</td><td>今日は雨でした。写真はまたこんど。" + "あいうえおかきくけこ" * 8 + "</td></tr>\n").encode()
    block = bytearray('<!DOCTYPE html><html lang="ja"><head><meta charset="utf-8"><title>全記事</title></head><body><table>\n'.encode())
    while len(block) < 1024 * 1024:
        block += row
        if len(block) % 97 < 3:
            block += b'<tr><td colspan=2><a href="/">top</a></td></tr>\n'
    block = bytes(block)
    tail = b"</table></body></html>\n"
    left = BIG - len(tail)
    while left > 0:
        n = min(left, len(block))
        yield block[:n]
        left -= n
    yield tail


SITES = {"blog": blog, "board": board, "forms": forms, "trap": trap}

# ---------------------------------------------------------------- the server


def serve(name, log_path):
    site = SITES[name]()
    log = open(log_path, "a", buffering=1, encoding="utf-8")
    lock = threading.Lock()

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        # Headers and body go out as two writes; without this a kept-alive client waits 40 ms for
        # each reply (Nagle against delayed ACKs), which a real server's single write never costs.
        disable_nagle_algorithm = True
        def version_string(self):
            return "Apache/2.4.62 (Debian)"

        def log_message(self, *args):
            pass

        def answer(self, head_only):
            raw = urllib.parse.unquote_to_bytes(self.path.split("#", 1)[0])
            try:
                target = raw.decode("utf-8")
            except UnicodeDecodeError:
                target = raw.decode("latin-1")
            path, _, query = target.partition("?")
            # The site's own address, as a CMS writes its configured URL (wget2 1.99 sends Host without the port).
            host = f"127.0.0.1:{self.server.server_address[1]}"
            status, ctype, body, gen, length = 200, None, None, None, 0
            fn = site.pages.get(target)
            if fn is None and not query:
                fn = site.pages.get(path)
            if fn == "BIG":
                ctype, gen, length = "text/html; charset=UTF-8", big_chunks(host), BIG
            elif fn is not None:
                ctype, body = fn(host)
            elif target in site.files or path in site.files:
                ctype, body = site.files.get(target) or site.files[path]
            else:
                for dyn in getattr(site, "dynamic", []):
                    r = dyn(path, query)
                    if r is not None:
                        ctype, body = r
                        break
            if ctype is None:
                status, ctype = 404, "text/html; charset=UTF-8"
                body = enc("<!DOCTYPE html><html><head><title>ページが見つかりませんでした</title></head>"
                           "<body><h1>Not Found</h1><p>お探しのページは見つかりませんでした。</p></body></html>")
            coded = False
            if body is not None:
                # Text goes out compressed to a client that asks, as nginx's and Apache's defaults do.
                if (ctype.startswith(("text/", "application/json", "application/javascript", "application/rss"))
                        and "gzip" in self.headers.get("Accept-Encoding", "") and len(body) > 256):
                    body, coded = gzip.compress(body, 6, mtime=0), True
                length = len(body)
            with lock:
                log.write(f"{time.time():.3f}\t{self.client_address[1]}\t{self.command}\t{self.path}\t{status}\t{length}\t"
                          f"{self.headers.get('User-Agent', '')}\n")
            self.send_response(status)
            self.send_header("Content-Type", ctype)
            self.send_header("Content-Length", str(length))
            if coded:
                self.send_header("Content-Encoding", "gzip")
                self.send_header("Vary", "Accept-Encoding")
            if status == 200 and body is not None and not ctype.startswith("text/html"):
                self.send_header("ETag", f'"{zlib.crc32(body):08x}-{length:x}"')
                self.send_header("Last-Modified", "Tue, 14 May 2024 03:12:45 GMT")
            self.end_headers()
            if head_only:
                return
            try:
                if gen is not None:
                    for chunk in gen:
                        self.wfile.write(chunk)
                else:
                    self.wfile.write(body)
            except (BrokenPipeError, ConnectionResetError):
                self.close_connection = True

        def do_GET(self):
            self.answer(False)

        def do_HEAD(self):
            self.answer(True)

    class Server(ThreadingHTTPServer):
        daemon_threads = True
        request_queue_size = 64

    httpd = Server(("127.0.0.1", 0), Handler)
    print(f"URL http://127.0.0.1:{httpd.server_address[1]}/", flush=True)
    print(f"FULL {len(site.full)}", flush=True)
    try:
        httpd.serve_forever()
    except KeyboardInterrupt:
        pass


# ---------------------------------------------------------------- what a tool stored


def check(name, store, log_path, first, last):
    site = SITES[name]()
    found = set()
    pat = re.compile(rb"QBFULL (" + name.encode() + rb"-\d\d);")
    files = 0
    for root, _, names in os.walk(store):
        for f in names:
            files += 1
            try:
                with open(os.path.join(root, f), "rb") as fh:
                    found.update(m.decode() for m in pat.findall(fh.read(4096)))
            except OSError:
                pass
    with open(log_path, encoding="utf-8", errors="replace") as fh:
        lines = fh.read().splitlines()[first:last]
    reqs = []
    for ln in lines:
        parts = ln.split("\t")
        if len(parts) >= 6:
            raw = urllib.parse.unquote_to_bytes(parts[3])
            reqs.append((raw.decode("utf-8", errors="replace"), parts[4], parts[3]))
    print(f"found {len(found & set(site.full))} total {len(site.full)} requests {len(reqs)} files {files}")
    if name == "trap":
        parts = {}
        for r in reqs:
            top = "/" + r[0].lstrip("/").split("/")[0].split("?")[0].split(";")[0]
            parts[top] = parts.get(top, 0) + 1
        print("parts " + ", ".join(f"{k} {v}" for k, v in sorted(parts.items(), key=lambda kv: -kv[1])))
    for tag in sorted(site.full):
        if tag in found:
            continue
        url, where, how = site.full[tag]
        where_plain = where.split("…")[0]
        asked_page = [r for r in reqs if r[0] == where or (where_plain != where and r[0].startswith(where_plain))]
        asked_pic = [r for r in reqs if r[0].split("?")[0] == url.split("?")[0] or r[0] == url]
        copies = site.copies.get(tag, [])
        near = [r for r in reqs if r[0].split("?")[0] in copies or r[0] in copies]
        if asked_pic:
            why = "asked for: " + ", ".join(f"{r[2]} {r[1]}" for r in asked_pic[:3]) + " (stored nothing with its marker)"
        elif not asked_page and where.startswith("/"):
            kind = "stylesheet" if ".css" in where else "page"
            why = f"its {kind} {where} was never asked for"
        else:
            why = ("its stylesheet was read" if ".css" in where else "its page was read") + " but the picture never asked for"
            if near:
                why += "; its smaller copies asked instead: " + ", ".join(f"{r[2]} {r[1]}" for r in near[:3])
        print(f"missed {tag} {url} [{how}]: {why}")


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "serve" and sys.argv[2] in SITES:
        serve(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 7 and sys.argv[1] == "check" and sys.argv[2] in SITES:
        check(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]), int(sys.argv[6]))
    elif len(sys.argv) == 2 and sys.argv[1] == "list":
        for n, f in SITES.items():
            print(n, len(f().full), "full-size pictures")
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)


if __name__ == "__main__":
    main()
