/*
 * Holds the program's one image store, made at first use, and empties it with the shadow masks.
 */
#include "look/KeptImages.h"

#include "look/Drawing.h"

namespace vd
{
RecentImages& recentImages()
{
    static RecentImages images;
    return images;
}

void forgetKeptImages()
{
    recentImages().clear();
    forgetShadowMasks();
}
}
