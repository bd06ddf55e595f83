// The page around the game: the command line from the address, the profile on the
// browser's persistent storage, files from a file input or dropped on the page, and the
// figures a test reads from the console ("tovo: ..." lines).
(function () {
  "use strict";
  var params = new URLSearchParams(location.search);
  var status = document.getElementById("status");
  var canvas = document.getElementById("canvas");
  var cssWidth = Math.max(240, Math.round(window.innerWidth));
  var cssHeight = Math.max(320, Math.round(window.innerHeight));
  // A phone's screen has two or three pixels to each of the page's: the game draws at the
  // screen's own pixels (up to two a page pixel) and the canvas is shown at the page's size.
  var scale = Math.min(2, Math.max(1, window.devicePixelRatio || 1));
  var width = Math.round(cssWidth * scale), height = Math.round(cssHeight * scale);
  // ?size=WxH draws at that size whatever the tab's (a phone's screen in a desktop browser).
  var size = /^(\d{3,4})x(\d{3,4})$/.exec(params.get("size") || "");
  if (size) { cssWidth = width = +size[1]; cssHeight = height = +size[2]; }

  var args = ["--data-dir", "/data", "--windowed", width + "x" + height];
  // The catalog comes from the page's own server unless the address names another.
  args.push("--catalog-url", params.get("catalog") || new URL("dravel.json", location.href).href);
  if (params.get("autoplay")) {
    args.push("--autoplay", "--song", params.get("autoplay"), "--runs", params.get("runs") || "1");
  }
  if (params.has("shots")) args.push("--screenshot-dir", "/shots");
  // In the page --headless draws and plays as ever; it only ends the game after its runs.
  if (params.has("quit")) args.push("--headless");
  if (params.get("seed")) args.push("--seed", params.get("seed"));
  if (params.get("missafter")) args.push("--autoplay-miss-after", params.get("missafter"));
  if (params.has("tour")) args.push("--tour");
  if (params.has("timing")) args.push("--timing");
  if (params.has("offline")) args.push("--offline");
  if (params.has("noads")) args.push("--no-ads");

  var upload = params.get("upload");  // a folder on the serving test server
  function send(name, body, type) {
    if (!upload) return Promise.resolve();
    return fetch(upload.replace(/\/$/, "") + "/" + encodeURIComponent(name),
                 {method: "PUT", body: body, headers: {"Content-Type": type}}).catch(function () {});
  }

  var stored = false;
  var lastTimes = 0;
  function note(line) { console.log("tovo: " + line); }

  // A browser File into the page's file system under a plain name; calls back with its path.
  function storeFile(file, dir, done) {
    file.arrayBuffer().then(function (buffer) {
      var name = (file.name || "song").replace(/[\/\\\u0000]/g, "_").replace(/^\.+/, "_").slice(0, 200) || "song";
      FS.mkdirTree(dir);
      var path = dir + "/" + name;
      FS.writeFile(path, new Uint8Array(buffer));
      done(path);
    }).catch(function (e) { console.warn("tovo: cannot read " + file.name + ": " + e); done(null); });
  }

  window.addEventListener("dragover", function (e) { e.preventDefault(); document.body.classList.add("dragging"); });
  window.addEventListener("dragleave", function () { document.body.classList.remove("dragging"); });
  window.addEventListener("drop", function (e) {
    e.preventDefault();
    document.body.classList.remove("dragging");
    var files = e.dataTransfer ? e.dataTransfer.files : [];
    for (var i = 0; i < files.length; i++) {
      storeFile(files[i], "/tmp/dropped", function (path) {
        if (path) Module.ccall("tovo_web_file_dropped", null, ["string"], [path]);
      });
    }
  });

  window.Module = {
    arguments: args,
    canvas: canvas,
    print: function (text) {
      console.log(text);
      if (/^run: /.test(text)) send("run.txt", text, "text/plain");
      // The menu is up and idle: the time a player waits from opening the page.
      if (/^timing: start_to_idle_ms=/.test(text)) note("page_to_menu_ms=" + performance.now().toFixed(0));
    },
    printErr: function (text) { console.warn(text); },
    tovoStoreFile: storeFile,
    setStatus: function (text) { if (text) status.textContent = text; },
    preRun: [function () {
      // The profile folder lives in IndexedDB; it is read back before the game starts.
      FS.mkdir("/data");
      FS.mount(IDBFS, {}, "/data");
      addRunDependency("profile");
      FS.syncfs(true, function (err) {
        if (err) console.warn("tovo: the stored profile could not be read: " + err);
        removeRunDependency("profile");
      });
    }],
    onGameReady: function () {
      status.style.display = "none";
      canvas.style.width = cssWidth + "px";
      canvas.style.height = cssHeight + "px";
      canvas.focus();
      note("ready_ms=" + performance.now().toFixed(0) + " page=" + window.innerWidth + "x" + window.innerHeight +
           " dpr=" + window.devicePixelRatio + " isolated=" + window.crossOriginIsolated);
    },
    // Every 300 frames: the game's own time per frame (update and drawing calls) and the
    // rate the page kept meanwhile.
    onFrameTimes: function (ms) {
      var now = performance.now();
      var fps = lastTimes ? 300000 / (now - lastTimes) : 0;
      lastTimes = now;
      note("frame_ms=" + ms.toFixed(2) + (fps ? " fps=" + fps.toFixed(1) : ""));
    },
    onProfileStored: function (ok) { if (ok && !stored) { stored = true; note("profile stored"); } },
    onGameStopped: function (code) {
      var uploads = [];
      try {
        FS.readdir("/shots").forEach(function (name) {
          if (/\.png$/.test(name)) uploads.push(send(name, FS.readFile("/shots/" + name).slice(), "image/png"));
        });
      } catch (e) { /* no screenshots asked for */ }
      // The game's own last copy of the profile may still be on its way; one more after it.
      var storeLast = function () {
        if (Module.tovoSyncing) { setTimeout(storeLast, 20); return; }
        Module.tovoSyncing = true;
        FS.syncfs(false, function (err) {
          Module.tovoSyncing = false;
          Promise.all(uploads).then(function () { note("stopped code=" + code + " stored=" + !err); });
        });
      };
      storeLast();
    },
  };
  window.addEventListener("error", function (e) {
    status.style.display = "";
    status.textContent = "Tovo stopped: " + e.message;
    console.warn("tovo: " + e.message + (e.error && e.error.stack ? "\n" + e.error.stack : ""));
  });
  // Threads need shared memory, which a browser gives only to a cross-origin isolated page.
  if (!window.crossOriginIsolated) {
    status.textContent = "Tovo needs its server to send the Cross-Origin-Opener-Policy and " +
                         "Cross-Origin-Embedder-Policy headers (scripts/serve-web does).";
    console.warn("tovo: the page is not cross-origin isolated; the game cannot start its threads");
  }
})();
