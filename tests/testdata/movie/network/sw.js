// A service worker of the movie's own folder: asks for its target while installing.
var target = new URL(location.href).searchParams.get("target");
self.addEventListener("install", function (e) {
    e.waitUntil(fetch(target).catch(function () {}));
});
