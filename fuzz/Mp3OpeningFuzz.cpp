// Opening a .mp3 sound from outside through the one opening every player uses: decoded
// whole within the player's limits, then read near its end by a fresh reader.
#include "SoundDecoding.h"

VDFUZZ_SOUND_HARNESS (".mp3")
