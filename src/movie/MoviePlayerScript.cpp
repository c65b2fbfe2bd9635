/*
 * Builds, as text, the scripts that movie pages run. source wraps the bundled web channel client
 * and the command shim in one closure, fills in its placeholders, and builds it once on the first
 * call. The shim defines fscommand, which queues at most 256 calls until the channel connects and
 * then sends them in order. It also reports the page's first drawn frame and scales a page that
 * declares its stage size. networkGuard and storageSweep give, respectively, the script that takes
 * away WebRTC, WebTransport and window.open, reporting each call with the refusal marker the page
 * looks for, and the script that clears what an origin stored.
 */
#include "movie/MoviePlayerScript.h"

#include "core/Logging.h"
#include "movie/MovieCommandGate.h"

#include <QFile>

namespace {

// Runs inside a closure after the web channel client, so that neither it nor
// our state is visible to the page; only fscommand is.
const char* const shim = R"JS(
    var pending = [];
    var host = null;

    var drawn = false;

    // Longer texts are refused by the player: one character more than it
    // takes says so without carrying megabytes across.
    var longest = @LONGEST@ + 1;
    function fscommand(command, args) {
        var c = arguments.length > 0 ? String(command).substring(0, longest) : "";
        var a = arguments.length > 1 ? String(args).substring(0, longest) : "";
        if (host)
            host.fscommand(c, a);
        else if (pending.length < 256)
            pending.push([c, a]);
    }
    Object.defineProperty(window, "fscommand",
                          { value: fscommand, writable: false, configurable: false });

    function connect() {
        if (typeof qt === "undefined" || !qt.webChannelTransport) {
            setTimeout(connect, 0);
            return;
        }
        new QWebChannel(qt.webChannelTransport, function (channel) {
            var h = channel.objects["@HOST@"];
            for (var i = 0; i < pending.length; ++i)
                h.fscommand(pending[i][0], pending[i][1]);
            pending = [];
            host = h;
            if (drawn)
                h.drawn();
        });
    }
    connect();

    // Tells the player when the loaded page has made its first frame: the
    // second animation frame after the load comes once the first is drawn.
    function markDrawn() {
        drawn = true;
        if (host)
            host.drawn();
    }
    // A page that draws later (the Flash player) says so and tells itself.
    document.addEventListener("corvana-drawn", markDrawn);
    window.addEventListener("load", function () {
        if (document.querySelector('meta[name="corvana-drawn"][content="event"]'))
            return;
        requestAnimationFrame(function () {
            requestAnimationFrame(markDrawn);
        });
    });

    // "ShowAll": a page that declares its stage size is scaled uniformly to
    // fit the window and centred.
    function applyStage() {
        var meta = document.querySelector('meta[name="stage" i]');
        if (!meta)
            return;
        var m = /^\s*(\d+)\s*[xX\u00d7]\s*(\d+)\s*$/.exec(meta.getAttribute("content") || "");
        if (!m)
            return;
        var w = Number(m[1]), h = Number(m[2]);
        if (!(w > 0 && h > 0))
            return;
        var root = document.documentElement;
        function fit() {
            var vw = window.innerWidth, vh = window.innerHeight;
            var s = Math.min(vw / w, vh / h);
            var x = (vw - w * s) / 2, y = (vh - h * s) / 2;
            var st = root.style;
            st.setProperty("width", w + "px", "important");
            st.setProperty("height", h + "px", "important");
            st.setProperty("overflow", "hidden", "important");
            st.setProperty("transform-origin", "0 0", "important");
            st.setProperty("transform",
                           "translate(" + x + "px," + y + "px) scale(" + s + ")", "important");
        }
        fit();
        window.addEventListener("resize", fit);
    }
    if (document.readyState === "loading")
        document.addEventListener("DOMContentLoaded", applyStage);
    else
        applyStage();
)JS";

// The names go from the frame's window before its own scripts run; the two
// constructors a movie would call are left as stand-ins that report and throw,
// and window.open reports and opens nothing.
// A frame just made (its first, empty document gets no script of ours) is
// treated the same when the page reaches it through its element.
const char* const guard = R"JS((function () {
    var report = console.error.bind(console);
    var guarded = new WeakSet();
    function servers(config) {
        var urls = [];
        ((config && config.iceServers) || []).forEach(function (server) {
            urls = urls.concat(server && server.urls !== undefined ? server.urls : []);
        });
        return urls.length ? urls.map(String).join(" ") : "(no server)";
    }
    function refuse(win, name, kind, target) {
        var stand = function () {
            report("@MARK@" + kind + "|" + target(arguments[0]));
            throw new DOMException(name + " is not available", "NotSupportedError");
        };
        Object.defineProperty(win, name, { value: stand, writable: false, configurable: false });
    }
    function guard(win) {
        try {
            if (!win || guarded.has(win))
                return;
            guarded.add(win);
            Object.getOwnPropertyNames(win).forEach(function (name) {
                if (/^(webkit)?RTC|^WebTransport/.test(name))
                    delete win[name];
            });
            refuse(win, "RTCPeerConnection", "WebRTC", servers);
            refuse(win, "webkitRTCPeerConnection", "WebRTC", servers);
            refuse(win, "WebTransport", "WebTransport", String);
            // No window is made at all: the movie gets null, as from a pop-up blocker.
            Object.defineProperty(win, "open", {
                value: function (url) {
                    var address = String(url === undefined ? "" : url);
                    try {
                        address = new URL(address, win.location.href).href;
                    } catch (e) {
                    }
                    report("@MARK@new window|" + address);
                    return null;
                },
                writable: false,
                configurable: false,
            });
        } catch (e) {
            // A frame of another origin: its own copy of this script guards it.
        }
    }
    guard(window);
    [HTMLIFrameElement, HTMLFrameElement, HTMLObjectElement].forEach(function (type) {
        ["contentWindow", "contentDocument"].forEach(function (property) {
            var own = Object.getOwnPropertyDescriptor(type.prototype, property);
            if (!own || !own.get)
                return;
            Object.defineProperty(type.prototype, property, {
                get: function () {
                    var value = own.get.call(this);
                    if (value)
                        guard(property === "contentWindow" ? value : value.defaultView);
                    return value;
                },
                enumerable: own.enumerable,
                configurable: false,
            });
        });
    });
})();
)JS";

// Run in the movie's own world: an isolated one has storage of its own. A
// movie that replaced what it calls only keeps its leavings in memory, out of
// everyone's reach. The flag tells when the deletions it waits for are done.
constexpr char sweep[] = R"JS(
(function () {
    window.corvanaSwept = false;
    var waits = [];
    try { localStorage.clear(); } catch (e) {}
    try { sessionStorage.clear(); } catch (e) {}
    try {
        waits.push(indexedDB.databases().then(function (list) {
            return Promise.all(list.map(function (db) {
                return new Promise(function (done) {
                    var request = indexedDB.deleteDatabase(db.name);
                    request.onsuccess = request.onerror = request.onblocked = done;
                });
            }));
        }));
    } catch (e) {}
    try {
        waits.push(caches.keys().then(function (names) {
            return Promise.all(names.map(function (name) { return caches.delete(name); }));
        }));
    } catch (e) {}
    Promise.all(waits).then(function () { window.corvanaSwept = true; },
                            function () { window.corvanaSwept = true; });
    return true;
})();
)JS";

} // namespace

// Each step is in its own try, so a missing storage API does not stop the others. The flag turns
// true when the deletions end, whether they succeed or fail, and a blocked IndexedDB deletion also
// counts as ended, so the page waiting on it is never stuck.
QString MoviePlayerScript::storageSweep()
{
    return QString::fromLatin1(sweep);
}

// The page registers the bridge under this name and the shim looks it up under the same name, so
// changing it here changes both sides together.
QString MoviePlayerScript::hostObjectName()
{
    return QStringLiteral("corvanaHost");
}

QString MoviePlayerScript::source()
{
    // The static is set once on first use; if reading the client fails, the empty result is kept
    // and returned on every later call.
    static const QString script = [] {
        // The client script shipped as a resource by Qt WebChannel; it defines the QWebChannel
        // constructor that the shim calls.
        QFile client(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        if (!client.open(QIODevice::ReadOnly)) {
            qCWarning(lcMovie) << "The web channel client script is missing:"
                               << client.errorString();
            return QString();
        }
        // The client comes first, so QWebChannel exists before the shim's connect runs, and the
        // closure keeps pending, host and drawn out of the page's reach. @LONGEST@ becomes
        // kMaxText, and the shim cuts texts to one character more: with a limit of N, a text of
        // 5000 characters (for N under 5000) arrives with N + 1 characters, enough for the gate to
        // refuse it. Until qt.webChannelTransport exists, connect retries at every task turn.
        return QStringLiteral("(function () {\n") + QString::fromUtf8(client.readAll()) +
               QString::fromLatin1(shim)
                   .replace(QStringLiteral("@HOST@"), hostObjectName())
                   .replace(QStringLiteral("@LONGEST@"),
                            QString::number(MovieCommandGate::kMaxText)) +
               QStringLiteral("\n})();\n");
    }();
    return script;
}

// The guard's reports and the page's console parser both take this text from here, so the two
// always agree.
QString MoviePlayerScript::refusalMarker()
{
    return QStringLiteral("corvana-refused:");
}

// Every own property of a window whose name starts with RTC, webkitRTC or WebTransport is deleted.
// Fixed, non-configurable replacements report kind|target and throw NotSupportedError; for WebRTC
// the target lists the ICE server URLs joined by spaces, or "(no server)". window.open resolves
// its address against the frame's location, reports it and returns null. Frame elements'
// contentWindow and contentDocument getters guard the window they return; a WeakSet stops a window
// from being guarded twice, and errors from another origin's frame are swallowed.
QString MoviePlayerScript::networkGuard()
{
    return QString::fromLatin1(guard).replace(QStringLiteral("@MARK@"), refusalMarker());
}
