// libvips started once for the whole program, for pictures that come from anywhere: no cache of
// earlier operations (it would keep uploads alive), only the loaders this program calls, and
// one worker thread a picture.
#pragma once

namespace avans::images {

// Starts libvips on first use and locks its loaders down; throws when libvips cannot start.
// Safe to call from any thread, as often as needed.
void ensure_vips_started();

}  // namespace avans::images
