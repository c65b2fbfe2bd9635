// The Flash player's page: Ruffle's settings, the page's own fetch, and the
// player. The page's policy runs no inline script, so all of it lives here.
(function () {
  // Ruffle shows nothing of its own: the movie plays at once with sound, with
  // no splash, menus, prompts or links.
  window.RufflePlayer = window.RufflePlayer || {};
  window.RufflePlayer.config = {
    autoplay: "on",
    unmuteOverlay: "hidden",
    splashScreen: false,
    contextMenu: "off",
    showSwfDownload: false,
    warnOnUnsupportedContent: false,
    letterbox: "off",
    scale: "showAll",
    forceScale: true,
    quality: "high",
    wmode: "window",
    backgroundColor: null,
    allowFullscreen: false,
    // FSCommands reach the page only with script access, and only while
    // networking is "all"; the page's policy lets neither a javascript:
    // address nor an ExternalInterface call run.
    allowScriptAccess: true,
    allowNetworking: "all",
    // Ruffle asks before it opens a page or a window; the player answers no
    // to every question, and logs the address.
    openUrlMode: "confirm",
    upgradeToHttps: false,
    socketProxy: [],
    credentialAllowList: [],
    polyfills: false,
    logLevel: "warn",
    // The version the program reports to the settings' check (FlashRuntime).
    playerVersion: 32,
  };
  // Without a usable WebGL (no GPU, or one the engine refuses) Ruffle draws on
  // a plain canvas at once instead of logging a failure for every movie.
  if (!document.createElement("canvas").getContext("webgl"))
    window.RufflePlayer.config.preferredRenderer = "canvas";

  var report = console.error.bind(console);

  // What the page's policy refused (a javascript: address, an ExternalInterface
  // call, a request elsewhere) is reported once, with its beginning.
  document.addEventListener("securitypolicyviolation", function (e) {
    var kind = e.effectiveDirective.replace(/-src(-elem|-attr)?$/, "");
    var what = e.blockedURI === "inline" || e.blockedURI === "eval" ? e.sample : e.blockedURI;
    report("corvana-refused:" + kind + "|" + String(what || e.blockedURI).replace(/\s+/g, " "));
  });

  // This engine's fetch() knows only web schemes; files of our own scheme
  // are read through XMLHttpRequest, which does know it. A movie reaches
  // nothing else: other addresses are refused here and reported.
  window.fetch = function (input, init) {
    var address = new URL(input instanceof Request ? input.url : String(input), location.href);
    return new Promise(function (resolve, reject) {
      if (address.origin !== location.origin) {
        report("corvana-refused:Flash|" + address.href);
        reject(new TypeError("Refused " + address.href));
        return;
      }
      var xhr = new XMLHttpRequest();
      xhr.open((init && init.method) || "GET", address.href);
      xhr.responseType = "arraybuffer";
      xhr.onload = function () {
        if (xhr.status !== 0 && xhr.status !== 200) {
          reject(new TypeError("Failed to fetch " + address.href));
          return;
        }
        var type = xhr.getResponseHeader("Content-Type") || "application/octet-stream";
        var response = new Response(xhr.response, { status: 200, headers: { "Content-Type": type } });
        // Ruffle reads the address of what it loaded.
        Object.defineProperty(response, "url", { value: address.href });
        resolve(response);
      };
      xhr.onerror = function () { reject(new TypeError("Failed to fetch " + address.href)); };
      xhr.send(init && init.body !== undefined ? init.body : null);
    });
  };

  var movie = null;

  function makePlayer() {
    var player = window.RufflePlayer.newest().createPlayer();
    player.addEventListener("contextmenu", function (e) { e.preventDefault(); }, true);
    document.body.appendChild(player);
    return player;
  }

  // Plays a movie of the folder; like the original player, a movie finds the
  // files it names beside itself. Called once per page.
  window.corvanaPlay = function (address) {
    if (movie)
      return;
    movie = address;
    var player = makePlayer();
    player.onFSCommand = function (command, args) {
      fscommand(command, args);
      return true;
    };
    player.addEventListener("loadeddata", function () {
      requestAnimationFrame(function () {
        requestAnimationFrame(function () {
          document.dispatchEvent(new CustomEvent("corvana-drawn"));
        });
      });
    });
    // A movie Ruffle cannot play leaves the area empty, as a missing one does:
    // its error panel (English, with links) never shows, the failure is logged.
    var failed = false;
    function fail(reason) {
      if (failed)
        return;
      failed = true;
      console.error("Ruffle could not play " + movie + ": " + reason);
      player.remove();
      document.dispatchEvent(new CustomEvent("corvana-drawn"));
    }
    if (player.shadowRoot) {
      new MutationObserver(function () {
        if (player.shadowRoot.getElementById("panic"))
          fail("the player stopped");
      }).observe(player.shadowRoot, { childList: true, subtree: true });
    }
    player.ruffle().load({ url: movie, base: new URL(".", new URL(movie, location.href)).href })
      .catch(function (error) { fail(String(error)); });
  };

  function start() {
    var asked = new URLSearchParams(location.search).get("movie");
    if (asked) {
      corvanaPlay(asked);
      return;
    }
    // A page made ahead compiles Ruffle with a player of its own that plays an
    // empty movie (one frame) and goes; the movie's player finds Ruffle ready.
    var warm = makePlayer();
    warm.style.display = "none";
    warm.addEventListener("loadeddata", function () {
      if (warm.parentNode)
        warm.remove();
    });
    warm.ruffle().load({ data: new Uint8Array([0x46, 0x57, 0x53, 8, 17, 0, 0, 0, 0x00, 0x00, 12,
                                               1, 0, 0x40, 0x00, 0x00, 0x00]) });
  }
  if (document.readyState === "loading")
    document.addEventListener("DOMContentLoaded", start);
  else
    start();
})();
