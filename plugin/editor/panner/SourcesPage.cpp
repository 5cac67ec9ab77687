#include "plugin/editor/panner/SourcesPage.h"

#include "plugin/editor/frame/MainPageContext.h"
#include "plugin/editor/panner/SourcesPageDescription.h"

void buildSourcesPage(KZ::GUIDescription& description, MainPageContext&)
{
    SourcesPageDescription::append(description);
}
