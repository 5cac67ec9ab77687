/*
 * Appends the sources page first, because the loop that hands over pages.panner finds only panner
 * records already in the description.
 */
#include "plugin/editor/panner/SourcesPage.h"

#include "plugin/editor/frame/MainPageContext.h"
#include "plugin/editor/panner/Panner.h"
#include "plugin/editor/panner/SourcesPageDescription.h"

void buildSourcesPage(KZ::GUIDescription& description, MainPageContext& pages)
{
    SourcesPageDescription::append(description);
    for (auto& panner : description.panners)
        if (panner.id == "panner")
            panner.dataSource = pages.panner;
}
