// The sound generator as a web worker of the browser build (soundgen.js): the page starts it first of
// all, so the clips are made while the game itself downloads, and it posts them back as WAV files
// ({ files: { "GameMusic.wav": ArrayBuffer, ... } }, or { error } when they could not be made).

#include "SoundGen.h"

#include <emscripten.h>

int main() {
    const bool made = soundgen::writeClips("/sounds");
    EM_ASM(
        {
            if (!$0) {
                postMessage({error : "the clips could not be made (see the console)"});
                return;
            }
            var files = {};
            var buffers = [];
            FS.readdir("/sounds").forEach(function(name) {
                if (!name.endsWith(".wav")) return;
                var bytes = FS.readFile("/sounds/" + name);
                files[name] = bytes.buffer;
                buffers.push(bytes.buffer);
            });
            postMessage({files : files}, buffers);
        },
        made);
    return 0;
}
