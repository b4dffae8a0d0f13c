// The page's side of the game: the player's data kept in the browser's storage, sound started by the
// first touch, and sound held while the page is hidden.

// The user-data folder lives in IndexedDB: loaded before main runs, saved after every store write
// and when the page is hidden. A browser that keeps nothing (private mode) plays on in memory.
(function () {
  var folder = "/libsdl";
  var persistent = true;
  var saveQueued = false;
  var saving = false;
  var saveAgain = false;

  function save() {
    saveQueued = false;
    if (!persistent) return;
    if (saving) { saveAgain = true; return; }
    saving = true;
    FS.syncfs(false, function (err) {
      saving = false;
      if (err) console.warn("storage: the player's data could not be saved: " + err);
      if (saveAgain) { saveAgain = false; save(); }
    });
  }

  // Writes of one frame are saved together, right after it.
  Module.bdSaveStorage = function () {
    if (saveQueued || !persistent) return;
    saveQueued = true;
    setTimeout(save, 0);
  };

  function inMemory(why) {
    persistent = false;
    console.warn("storage: the browser keeps no data for this page (" + why + "); progress lasts while the page is open");
  }

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir(folder);
    // Without IndexedDB at all the folder stays in memory (IDBFS would stop the program).
    var idb = null;
    try { idb = window.indexedDB; } catch (err) { idb = null; }
    if (!idb) { inMemory("no IndexedDB"); return; }
    FS.mount(IDBFS, {}, folder);
    addRunDependency("bd-storage");
    FS.syncfs(true, function (err) {
      if (err) inMemory(err);
      removeRunDependency("bd-storage");
    });
  });

  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState === "hidden") save();
  });
  window.addEventListener("pagehide", save);
})();

// Browsers start audio suspended until the player touches the page; a hidden page is silent.
(function () {
  function audioContext() {
    return Module.SDL2 && Module.SDL2.audioContext;
  }
  var unlockEvents = ["touchstart", "touchend", "mousedown", "keydown"];
  function unlock() {
    var ctx = audioContext();
    if (!ctx) return;
    if (ctx.state === "suspended" && document.visibilityState !== "hidden") ctx.resume();
    if (ctx.state === "running") {
      unlockEvents.forEach(function (type) { document.removeEventListener(type, unlock, true); });
    }
  }
  unlockEvents.forEach(function (type) { document.addEventListener(type, unlock, true); });
  document.addEventListener("visibilitychange", function () {
    var ctx = audioContext();
    if (!ctx) return;
    if (document.visibilityState === "hidden") ctx.suspend();
    else ctx.resume();
  });
})();
