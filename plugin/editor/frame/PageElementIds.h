#pragma once

// Ids of page elements that more than one place names: the page's description
// and behaviour, the dialogs and reactions of other groups that refresh them,
// and the tests. A misspelt name then fails to compile instead of finding nothing.
namespace SourcesPageIds
{
// The sources list (its model is `SourcesList`).
inline constexpr const char* sourcesList = "listBox_sources";
} // namespace SourcesPageIds
