/*
 * Answers the logger's questions about the built-in output from two fields, the output type and
 * the severity filter, both of which can be changed after construction.
 */
#pragma once
// The built-in output's configuration: the engine console, every severity, no categories.

#include "foundation/logger/ILoggerOutputConfig.h"

namespace Talvane::FilteredLogger::Config {

class DefaultOutputConfig : public ILoggerOutputConfig {
public:
    DefaultOutputConfig();

    // The constructor's registry lookup replaces this null.
    const Engine::TypeInfo* outputProviderType = nullptr;
    Severity typeFilter = AcceptAllSeverities;

    const std::vector<CategoryConfig>* Categories() override { return nullptr; }
    Severity TypeFilter() const override { return typeFilter; }
    const Engine::TypeInfo* OutputProviderType() const override { return outputProviderType; }
    void SetOutputProviderType(const Engine::TypeInfo* type) { outputProviderType = type; }
    // Must stay false here: this configuration describes the very output that a true would
    // replace.
    bool DisableBuiltInOutput() const override { return false; }
};

}  // namespace Talvane::FilteredLogger::Config
