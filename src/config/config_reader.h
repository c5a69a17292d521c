// ConfigReader: reads one configuration file into ordered key/value entries.
#pragma once

#include <cstdint>
#include <cstdio>

#include "config/condition_expression.h"
#include "config/condition_stack.h"
#include "config/directive_word.h"
#include "config/key_index.h"
#include "config/line_source.h"
#include "config/load_settings.h"
#include "foundation/number_array.h"
#include "foundation/sha256.h"
#include "foundation/text_list.h"

class MessageSink;
struct Platform;

class ConfigReader {
public:
    // The reader's messages go to sink; it reads through platform. Both must outlive the reader.
    ConfigReader(MessageSink& sink, const Platform& platform) : sink_(sink), platform_(platform) {}
    virtual ~ConfigReader() = default;
    ConfigReader(const ConfigReader&) = delete;
    ConfigReader& operator=(const ConfigReader&) = delete;

    // 1 on success, 0 when the file cannot be opened (the lists are then untouched).
    // A null fileName means the base path followed by ".ini".
    int Load(const char* fileName);
    // The settings of the loads that follow (null: the computer it runs on); they must outlive them.
    void UseSettings(const LoadSettings* settings) { settings_ = settings; }

    // Called for every entry read and not skipped, after reference expansion.
    // Defined here, so that the class has no key function: test builds with
    // RTTI may derive from it although the product is built without.
    virtual void OnEntry(const char* key, const char* value) { StoreEntry(key, value); }
    void StoreEntry(const char* key, const char* value);
    bool ProcessDirective(const char* text, ConditionStack& stack);
    bool ExpandReference(char* buffer, int size);
    void DefineComputerName();

    static const char* ReadToken(const char* source, char* destination, int size, char stop);
    // ReadToken that also sets *controlInQuotes (when not null) when reading
    // stopped inside quotes at a control character other than the line's end:
    // then DEL, and the C1 control characters where the system's texts are
    // UTF-8, stop it inside quotes as well.
    static const char* ReadQuotedToken(const char* source, char* destination, int size, char stop,
                                       bool* controlInQuotes);
    static const char* SkipBlanks(const char* text, char extra);

    const TextList& Keys() const { return keys_; }
    const TextList& Values() const { return values_; }
    const TextList& DefinedNames() const { return definedNames_; }
    // The line of the file (from 1) that entry i was last set from; 0 for no entry.
    int EntryLine(int i) const { return entryLines_.At(i); }
    // True when an entry or a defined name was lost for want of memory: the
    // lists are then incomplete and should not be used.
    bool OutOfMemory() const { return outOfMemory_; }
    // Why the last Load refused a file that opened: the system's code for "others
    // may write it" or "it is no text file"; 0 when it did not.
    uint32_t RefusalCode() const { return refusalCode_; }
    // The SHA-256 of the bytes of the file the last Load read (lower-case
    // hexadecimal); "" when it read none, or read its lines through a LineSource.
    const char* FileDigest() const { return fileDigest_; }
    // Compared ignoring case.
    bool IsDefined(const char* name) const;

private:
    // The file of that very name, opened for reading; null, with the message
    // sent, when it cannot be opened or is not a regular file.
    FILE* OpenFile(const char* fileName);
    void ReadLines(FILE* file);
    void ReadSourceLines(LineSource& source);
    void ProcessReadLine(const char* line, const LineFlags& flags, ConditionStack& stack);
    // false, with the message given, when the file may not be read: others may
    // write it, or it is no text file.
    bool MayBeRead(FILE* file, const char* fileName);
    bool WritersAllowed(FILE* file, const char* fileName);
    // A line longer than a line read, or one whose characters could not all be
    // converted: refused whole, with its message.
    void RefuseCutLine(const char* line, ConditionStack& stack);
    void RefuseUnconvertibleLine(const char* line, ConditionStack& stack);
    // A refused line that is a directive still opens, ends or closes its level.
    void RefuseConditionOf(const char* line, ConditionStack& stack);
    void ReportOpenLevels(const ConditionStack& stack);
    // The slips a check warns of and the log never shows.
    void NoteDroppedText(const char* afterValue);
    void NoteUnresolvedReferences(const char* value);
    void NoteEntryLine(const char* line, TextList* entries);
    void ReportControlInQuotes(const char* line);
    // Each directive, from the text after its '#'; false, for an Ini perse error,
    // when the levels do not allow it.
    bool ProcessCondition(const char* text, const Directive& directive, ConditionStack& stack);
    bool ProcessElse(const char* text, const Directive& directive, ConditionStack& stack);
    bool ProcessEndif(const char* text, const Directive& directive, ConditionStack& stack);
    bool ProcessDefine(const char* text, const Directive& directive, ConditionStack& stack);
    bool RefuseAfterElse(const char* text, ConditionStack& stack);
    void ReportRefusedCondition(const char* text);
    void ProcessLine(const char* line, ConditionStack& stack);
    // Starts fetching the index slot that processing line will probe.
    void PrefetchIndexSlot(const char* line) const;
    // The same for the text after a '#': the name of a #define.
    void PrefetchDefinedName(const char* text) const;
    // ExpandReference until it finds nothing more, at most a bounded number of times.
    void ExpandReferences(const char* key, char* value, int size);
    void AppendEntry(const char* key, const char* value);
    void AddDefinedName(const char* name);

    TextList keys_;
    TextList values_;
    TextList definedNames_;
    // The first entry of every key in keys_, kept in step by AppendEntry.
    KeyIndex keyIndex_;
    // The first of every defined name, ignoring case; kept in step by AddDefinedName.
    KeyIndex definedIndex_{KeyCase::kIgnored};
    NumberArray entryLines_;  // the line each entry was last set from
    bool outOfMemory_ = false;
    uint32_t refusalCode_ = 0;
    char fileDigest_[kSha256HexSize] = "";
    const LoadSettings* settings_ = nullptr;
    MessageSink& sink_;
    const Platform& platform_;
    // The line being processed, from 1.
    int line_ = 0;
    // The line of the #if that opened each level, by depth.
    int openLines_[ConditionStack::kMaxDepth + 1] = {};
    // The line of the #else of each level that has had one, by depth.
    int elseLines_[ConditionStack::kMaxDepth + 1] = {};
};
