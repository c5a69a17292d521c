// ConfigReader: reads one configuration file into ordered key/value entries.
#pragma once

#include "config/condition_stack.h"
#include "foundation/text_list.h"

class ConfigReader {
public:
    ConfigReader() = default;
    virtual ~ConfigReader() = default;
    ConfigReader(const ConfigReader&) = delete;
    ConfigReader& operator=(const ConfigReader&) = delete;

    // 1 on success, 0 when the file cannot be opened (the lists are then untouched).
    // A null fileName means the base path followed by ".ini".
    int Load(const char* fileName);

    // Called for every entry read and not skipped, after reference expansion.
    virtual void OnEntry(const char* key, const char* value);
    void StoreEntry(const char* key, const char* value);
    bool ProcessDirective(const char* text, ConditionStack& stack);
    bool ExpandReference(char* buffer, int size);
    void DefineComputerName();

    static const char* ReadToken(const char* source, char* destination, int size, char stop);
    static const char* SkipBlanks(const char* text, char extra);

    const TextList& Keys() const { return keys_; }
    const TextList& Values() const { return values_; }
    const TextList& DefinedNames() const { return definedNames_; }

private:
    TextList keys_;
    TextList values_;
    TextList definedNames_;
};
