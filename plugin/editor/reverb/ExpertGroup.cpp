#include "plugin/editor/frame/MainPageContext.h"
#include "plugin/editor/reverb/ReverbPage.h"
#include "plugin/editor/reverb/ReverbPageDescription.h"

void buildExpertGroup(KZ::GUIDescription& description, MainPageContext&)
{
    ReverbPageDescription::appendExpertGroup(description);
}
