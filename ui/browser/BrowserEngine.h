// The web engine behind the browser pane, in a library of its own that the
// pane loads when it first shows a page. The engine's libraries are the
// largest the program would link: mapping and relocating them cost a start
// tens of milliseconds, and most starts never show a page. The library holds
// the engine's page and view only; every judgement (where a link may go,
// what the status bar shows) stays with the program, which it asks through
// its host.
#pragma once

#include <QString>
#include <QUrl>

class QObject;
class QWidget;

class CBrowserEngine
{
public:
    // What the engine asks of the pane.
    class CHost
    {
    public:
        // TRUE to load the address in the page; the host hands it outside
        // itself where that is the answer. `chosenByUser` is true for a link
        // clicked and an address typed.
        virtual bool AcceptNavigation(const QUrl& url, bool mainFrame, bool chosenByUser) = 0;
        // The pointer is over a link (an empty address: no longer).
        virtual void LinkHovered(const QString& url) = 0;

    protected:
        ~CHost() = default;
    };

    virtual ~CBrowserEngine() = default;

    // The view, a child of the widget the engine was made for.
    virtual QWidget* GetWidget() const = 0;
    // The engine's page object (a QWebEnginePage).
    virtual QObject* GetPage() const = 0;
    virtual void Load(const QUrl& url) = 0;
    virtual void Back() = 0;
    virtual void Forward() = 0;
    // The full reload bypasses the cache.
    virtual void Reload(bool completely) = 0;
    virtual bool CanGoBack() const = 0;
    virtual bool CanGoForward() const = 0;
    virtual QUrl GetUrl() const = 0;
};

// The library's file name; it lies beside the program's shared library.
constexpr const char* kBrowserEngineLibrary = "libQuibelWebEngine.so";
// The library's one export: an engine whose view is a child of `parent`,
// with a profile of its own that keeps nothing on disk; null when the engine
// cannot be made.
constexpr const char* kCreateBrowserEngine = "CreateBrowserEngine";
using CreateBrowserEngineProc = CBrowserEngine* (*)(QWidget* parent, CBrowserEngine::CHost* host);
