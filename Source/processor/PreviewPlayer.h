#pragma once

namespace vd
{
/** Whether a loop of this tempo and length can be auditioned in time at this host tempo:
    loop tempo 40..300 BPM, 1..128 beats, host tempo 20..999 BPM (bounds included). */
bool canPreviewInTime (double loopBpm, int beats, double hostBpm);
}
