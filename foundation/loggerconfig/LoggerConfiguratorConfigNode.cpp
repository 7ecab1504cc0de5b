/*
 * Brings the output names of the three build records to their current form and merges the category
 * rules into one list. That list is built on first request and then reused until an external
 * update resets it.
 */
#include "foundation/loggerconfig/LoggerConfiguratorConfigNode.h"

namespace Talvane::FilteredLoggerConfigurator {

bool LoggerConfiguratorConfigNode::Validate() {
    // The output's full name without the leading framework namespace and its dot.
    std::string_view full = FilteredLogger::Output::EngineConsoleOutput::FullName;
    // Cuts after the first dot: "A.B.C" gives "B.C". A name without a dot would stay whole,
    // because npos + 1 is 0.
    std::string_view oldShortName = full.substr(full.find('.') + 1);
    for (BuildFilterSettings* settings :
         {&releaseBuildFilterSettings, &devBuildFilterSettings, &editorFilterSettings})
        if (settings->outputType == oldShortName) settings->outputType = std::string(full);
    return ConfigNode::Validate();
}

const std::vector<FilteredLogger::Config::CategoryConfig>*
LoggerConfiguratorConfigNode::Categories() {
    if (!allCategories_) {
        std::vector<FilteredLogger::Config::CategoryConfig> all = predefinedCategories.categories;
        all.insert(all.end(), customCategories.begin(), customCategories.end());
        for (const CategoryGroup& group : groupedCategories)
            all.insert(all.end(), group.categories.begin(), group.categories.end());
        allCategories_ = std::move(all);
    }
    // Points into the cache, so it is valid only until the next reset.
    return &*allCategories_;
}

}  // namespace Talvane::FilteredLoggerConfigurator
