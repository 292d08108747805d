/*
 * Owns the process-wide RecentImages, created at first use and emptied on request.
 */
#include "editor/KeptImages.h"

#include "editor/Drawing.h"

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
}
}
