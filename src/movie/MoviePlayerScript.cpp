#include "movie/MoviePlayerScript.h"

#include "core/Logging.h"

#include <QFile>

namespace {

// Runs inside a closure after the web channel client, so that neither it nor
// our state is visible to the page; only fscommand is.
const char* const shim = R"JS(
    var pending = [];
    var host = null;

    var drawn = false;

    function fscommand(command, args) {
        var c = arguments.length > 0 ? String(command) : "";
        var a = arguments.length > 1 ? String(args) : "";
        if (host)
            host.fscommand(c, a);
        else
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
    // The Flash player's page reports the requests it refused.
    document.addEventListener("corvana-refused", function (e) {
        if (host)
            host.refused(String(e.detail));
    });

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

} // namespace

QString MoviePlayerScript::hostObjectName()
{
    return QStringLiteral("corvanaHost");
}

QString MoviePlayerScript::source()
{
    static const QString script = [] {
        QFile client(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        if (!client.open(QIODevice::ReadOnly)) {
            qCWarning(lcMovie) << "The web channel client script is missing:"
                               << client.errorString();
            return QString();
        }
        return QStringLiteral("(function () {\n") + QString::fromUtf8(client.readAll()) +
               QString::fromLatin1(shim).replace(QStringLiteral("@HOST@"), hostObjectName()) +
               QStringLiteral("\n})();\n");
    }();
    return script;
}
