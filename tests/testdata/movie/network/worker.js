// A worker of the movie's own folder: asks for what it is told.
onmessage = function (e) {
    fetch(e.data[1]).then(function () { postMessage("loaded"); }, function () { postMessage("failed"); });
};
