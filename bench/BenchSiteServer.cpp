// The site server of the network benchmarks, in a process of its own as a
// real server is, so that its threads are not the measured program's.
//
//   bench_site_server links|pages|large LATENCY_MS HANDSHAKE_MS
//
// serves the link-check, the page-save or the large-page site
// (bench/BenchSites.h; the last without latency) on
// 127.0.0.1, answering each request after LATENCY_MS and reading the first
// request of each new connection only after HANDSHAKE_MS, as a TCP and TLS
// handshake costs over a real network. It writes its port on a line of its
// own and serves until its standard input closes.
#include "BenchSites.h"
#include "support/HttpTestServer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

using testnet::HttpResponse;
using testnet::HttpTestServer;

namespace {

// Routes every link-check address to the answer its index picks. For example, index 17 is 17 % 10
// = 7, so it is Missing and answers 404.
void ServeLinks(HttpTestServer& server, std::chrono::milliseconds latency)
{
    // Every answer, the redirect included, waits the same latency before it is sent.
    auto answer = [latency](HttpResponse response) {
        response.delay = latency;
        return response;
    };
    for (int i = 0; i < benchsite::kLinkAddresses; ++i) {
        const std::string path = benchsite::LinkPath(i);
        switch (benchsite::KindOfLink(i)) {
        case benchsite::LinkKind::Ok:
            server.Route(path, answer(HttpResponse::Text(200, "<p>page</p>")));
            break;
        case benchsite::LinkKind::Missing:
            server.Route(path, answer(HttpResponse::Text(404, "<p>not found</p>")));
            break;
        case benchsite::LinkKind::Broken:
            server.Route(path, answer(HttpResponse::Text(500, "<p>broken</p>")));
            break;
        case benchsite::LinkKind::Moved:
            // The redirect names this server's own full address for the target, so following it
            // comes back here.
            server.Route(
                path, answer(HttpResponse::Redirect(301, server.Url(benchsite::kMovedTarget))));
            break;
        }
    }
    // The target answers 200, so a moved link costs the two requests that RequestsOfLink counts.
    server.Route(benchsite::kMovedTarget, answer(HttpResponse::Text(200, "<p>moved</p>")));
}

// Twenty paragraphs of body text, then the given links and a link back to the start page. Every
// page names the shared style sheet, script and logo besides its own image.
std::string Page(const std::string& title, const std::string& image, const std::string& links)
{
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "<p>" + title + u8" の本文です。保存の速さを測るための文章。</p>\n";
    return u8"<html><head><meta charset=\"utf-8\"><title>" + title
        + "</title><link rel=\"stylesheet\" href=\"/css/site.css\">"
          "<script src=\"/js/app.js\"></script></head><body>"
          "<img src=\"/img/logo.png\"><img src=\""
        + image + "\">\n" + text + links + "<a href=\"/index.html\">top</a></body></html>";
}

void ServePages(HttpTestServer& server, std::chrono::milliseconds latency)
{
    // Any headers that Text put in are cleared, so the Content-Type given here is the only header
    // added.
    auto typed = [latency](const std::string& body, const std::string& type) {
        HttpResponse response = HttpResponse::Text(200, body);
        response.headers.clear();
        response.delay = latency;
        return response.With("Content-Type", type);
    };
    auto html = [&](const std::string& body) { return typed(body, "text/html; charset=utf-8"); };
    using namespace benchsite;
    std::string sections;
    for (int s = 0; s < kSections; ++s)
        sections += "<a href=\"" + SectionPath(s) + "\">section</a>\n";
    server.Route(kStartPath, html(Page("start", "/img/start.png", sections)));
    for (int s = 0; s < kSections; ++s) {
        std::string leaves;
        // Section s links leaves s, s+10, s+20 and so on. For example, section 9 links 9 to 179
        // (18 leaves) and section 8 links 8 to 188 (19). The relative link resolves inside /s<s>/,
        // which matches LeafPath because leaf % 10 == s.
        for (int leaf = s; leaf < kLeaves; leaf += kSections)
            leaves += "<a href=\"p" + std::to_string(leaf) + ".html\">page</a>\n";
        server.Route(SectionPath(s),
            html(Page(
                "section " + std::to_string(s), "/img/s" + std::to_string(s) + ".png", leaves)));
        server.Route(
            "/img/s" + std::to_string(s) + ".png", typed(std::string(2048, 's'), "image/png"));
    }
    for (int leaf = 0; leaf < kLeaves; ++leaf) {
        const std::string image = "/img/p" + std::to_string(leaf) + ".png";
        // The neighbours wrap around: leaf 0's back link is leaf 188, and leaf 188's next link is
        // leaf 0. Adding kLeaves before subtracting 1 keeps the operand from going negative.
        const std::string neighbours = "<a href=\"" + LeafPath((leaf + 1) % kLeaves)
            + "\">next</a><a href=\"" + LeafPath((leaf + kLeaves - 1) % kLeaves) + "\">back</a>";
        server.Route(LeafPath(leaf), html(Page("page " + std::to_string(leaf), image, neighbours)));
        server.Route(image, typed(std::string(2048, 'p'), "image/png"));
    }
    server.Route("/img/start.png", typed(std::string(2048, 'i'), "image/png"));
    server.Route("/img/logo.png", typed(std::string(4096, 'l'), "image/png"));
    // The style sheet imports base.css and names bg.png, so a saver must also follow the links
    // found inside style sheets.
    server.Route("/css/site.css",
        typed("@import url(base.css);\nbody { background-image: url(/img/bg.png) }\n", "text/css"));
    server.Route("/css/base.css", typed("p { margin: 0 }\n", "text/css"));
    server.Route("/img/bg.png", typed(std::string(1024, 'b'), "image/png"));
    server.Route("/js/app.js", typed("var app = {};\n", "application/javascript"));
}

// One large page: its paragraph repeated to about kLargePageBytes, with
// an image link at the top, so that the saver converts and rewrites it.
std::string LargePage(int page)
{
    // One paragraph per large page, picked by page % kLargePages.
    static const char* const paragraphs[benchsite::kLargePages] = {
        u8"<p>大きなページの本文です。保存するときに Shift_JIS へ変換されます。</p>\n",
        u8"<p>Latin text with an accent now and then, as in crème brûlée, and plain words "
        u8"to fill out the rest of the line.</p>\n",
        u8"<p>Plain ASCII text of a large page, which Shift_JIS holds as it is.</p>\n",
        u8"<p>āāāāāāāāāāāāāāāāāāāāāāāāāāāāāā</p>\n",
    };
    std::string text = u8"<html><head><meta charset=\"utf-8\"><title>large</title></head>"
                       u8"<body><img src=\"/img/logo.png\">\n";
    const std::string paragraph = paragraphs[page % benchsite::kLargePages];
    // The room covers the target size, less than one paragraph of overshoot, and the closing tags,
    // so the loop below does not reallocate.
    text.reserve(benchsite::kLargePageBytes + paragraph.size() + 32);
    // The loop stops at the first length of kLargePageBytes or more, so a page is at most one
    // paragraph longer than that.
    while (text.size() < benchsite::kLargePageBytes)
        text += paragraph;
    return text + "</body></html>";
}

// About kLargePageBytes of one unit after the head, then the end.
std::string RepeatedPage(const std::string& head, const std::string& unit)
{
    std::string text = head;
    text.reserve(benchsite::kLargePageBytes + unit.size() + 32);
    while (text.size() < benchsite::kLargePageBytes)
        text += unit;
    return text + "</body></html>";
}

// Unlike the other sites, these answers get no latency.
void ServeLargePages(HttpTestServer& server)
{
    auto typed = [](std::string body, const std::string& type) {
        HttpResponse response = HttpResponse::Text(200, std::move(body));
        response.headers.clear();
        return response.With("Content-Type", type);
    };
    for (int page = 0; page < benchsite::kLargePages; ++page)
        server.Route(
            benchsite::LargePagePath(page), typed(LargePage(page), "text/html; charset=utf-8"));
    // Builds one frame page, with an inline frame for each path in order.
    auto frames = [&](const std::vector<std::string>& paths) {
        std::string body = "<html><head><title>frames</title></head><body>";
        for (const std::string& path : paths)
            body += "<iframe src=\"" + path + "\"></iframe>";
        return typed(body + "</body></html>", "text/html");
    };
    using benchsite::LargePagePath;
    server.Route(benchsite::kLargeSavedFramesPath,
        frames({LargePagePath(0), LargePagePath(1), LargePagePath(2)}));
    // This one swaps page 2 for page 3, whose converted form is the one that must be refused.
    server.Route(benchsite::kLargeRefusedFramePath,
        frames({LargePagePath(0), LargePagePath(1), LargePagePath(3)}));
    server.Route("/img/logo.png", typed(std::string(4096, 'l'), "image/png"));

    // Each unit is 11 bytes, so the page holds about 60,000,000 / 11 ≈ 5.45 million links. The
    // relative "a" resolves against /large/ to /large/a, which is routed at the end.
    const std::string linkDense = RepeatedPage(
        u8"<html><head><meta charset=\"utf-8\"><title>links</title></head><body>", "<img src=a>");
    // In the program's own code page, as every plain literal here.
    const std::string shiftJis
        = RepeatedPage("<html><head><meta charset=\"Shift_JIS\"><title>sjis</title></head>"
                       "<body><img src=\"/img/logo.png\">\n",
            "<p>大きなページの本文です。Shift_JIS のまま保存されます。</p>\n");
    std::vector<std::string> linkDensePaths;
    std::vector<std::string> shiftJisPaths;
    // All the link-dense pages share one body, and all the Shift_JIS pages share the other. Both
    // bodies are built once, before this loop.
    for (int page = 0; page < benchsite::kLargeFramedPages; ++page) {
        linkDensePaths.push_back(benchsite::LinkDensePagePath(page));
        server.Route(linkDensePaths.back(), typed(linkDense, "text/html; charset=utf-8"));
        shiftJisPaths.push_back(benchsite::ShiftJisPagePath(page));
        server.Route(shiftJisPaths.back(), typed(shiftJis, "text/html; charset=Shift_JIS"));
    }
    server.Route(benchsite::kLinkDenseFramesPath, frames(linkDensePaths));
    server.Route(benchsite::kShiftJisFramesPath, frames(shiftJisPaths));
    server.Route("/large/a", typed(std::string(1024, 'a'), "image/png"));
}

} // namespace

int main(int argc, char** argv)
{
    // A wrong argument count or an unknown site prints the usage and exits with status 2.
    if (argc != 4
        || (std::strcmp(argv[1], "links") != 0 && std::strcmp(argv[1], "pages") != 0
            && std::strcmp(argv[1], "large") != 0)) {
        std::fprintf(stderr, "usage: %s links|pages|large LATENCY_MS HANDSHAKE_MS\n", argv[0]);
        return 2;
    }
    // atoi gives 0 for text that is not a number, which means no delay.
    const std::chrono::milliseconds latency(std::atoi(argv[2]));
    HttpTestServer server;
    // The server holds back the first read on each new connection by HANDSHAKE_MS.
    server.SetNewConnectionDelay(std::chrono::milliseconds(std::atoi(argv[3])));
    if (std::strcmp(argv[1], "links") == 0)
        ServeLinks(server, latency);
    else if (std::strcmp(argv[1], "pages") == 0)
        ServePages(server, latency);
    else
        ServeLargePages(server);
    // The stats route is added after the site routes. The lambda holds the server by reference and
    // counts what the server has recorded when the stats request is answered. It counts every
    // request except those to the stats path, and distinct connection ids. For example, three page
    // requests over two connections answer "3 2".
    server.Route(benchsite::kStatsPath, [&server](const testnet::RecordedRequest&) {
        std::size_t requests = 0;
        std::set<int> connections;
        for (const auto& request : server.Requests()) {
            if (request.target == benchsite::kStatsPath)
                continue;
            ++requests;
            connections.insert(request.connection);
        }
        return HttpResponse::Text(
            200, std::to_string(requests) + " " + std::to_string(connections.size()));
    });

    // The port is flushed at once, because a piped stdout may be fully buffered and the reader
    // waits for this line.
    std::printf("%d\n", server.Port());
    std::fflush(stdout);
    char buffer[256];
    // Blocks until the standard input reaches end of file or fails. Returning then destroys the
    // server, which ends the serving.
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) { }
    return 0;
}
