#include "check/check_word.h"

#include <cstdio>
#include <cstring>

#include "check/check_messages.h"
#include "check/check_request.h"
#include "check/check_variant.h"
#include "check/file_plan.h"
#include "foundation/number_array.h"
#include "check/planned_lines.h"
#include "check/task_reach.h"
#include "foundation/computer_name.h"
#include "config/config_messages.h"
#include "config/file_writers.h"
#include "config/key_index.h"
#include "config/load_settings.h"
#include "foundation/base_path.h"
#include "foundation/console.h"
#include "foundation/error_text.h"
#include "foundation/limits.h"
#include "foundation/sha256.h"
#include "foundation/text.h"
#include "foundation/text_list.h"
#include "platform/error_codes.h"
#include "platform/platform.h"

namespace {

// The variants of one check, in the order they are reported. Each host's value
// is 1 for the computer that matches no tested name; each body's value is its
// error count. A body like an earlier one is kept once: the later variant
// leads to the earlier, and each leader links the variants that follow it.
struct Variants {
    TextList hosts;
    TextList bodies;
    TextList digests;  // each variant's digest of what it runs, "" when it did not load
    KeyIndex bodyIndex;
    NumberArray leaders;
    NumberArray nextAlike;  // 1 + the next variant of the same leader, 0 for none
    NumberArray lastAlike;  // by leader: the last variant of its group
    bool failureTold = false;
};

bool KeepVariant(const char* host, bool anyOther, const Text& body, int errors, const char* digest,
                 Variants* variants) {
    const int variant = variants->hosts.Count();
    const int earlier = variants->bodyIndex.Find(variants->bodies, body.CStr());
    const int leader = earlier >= 0 ? earlier : variant;
    const int previous = earlier >= 0 ? variants->lastAlike.At(leader) : -1;
    const char* kept = earlier >= 0 ? "" : body.CStr();
    if (!variants->hosts.Add(host, anyOther ? 1 : 0) || !variants->bodies.Add(kept, errors) ||
        !variants->digests.Add(digest, 0) ||
        !variants->leaders.Push(leader) || !variants->nextAlike.Push(0) || !variants->lastAlike.Set(leader, variant)) {
        return false;
    }
    if (earlier < 0) {
        variants->bodyIndex.Note(variants->bodies, variant);
        return true;
    }
    return variants->nextAlike.Set(previous, variant + 1);
}

// Checks file as settings say into a scratch stream and keeps what it printed.
bool AddVariant(const Platform& platform, const char* file, const LoadSettings& settings, const CheckOptions& options, const char* host,
                bool anyOther, Variants* variants) {
    uint32_t error = kNoError;
    FILE* scratch = platform.files.OpenScratchStream(&error);
    if (!scratch) {
        char text[kLastErrorTextSize];
        ConsolePrint(kScratchError, LastErrorText(platform.errors, error, text, sizeof text));
        variants->failureTold = true;
        return false;
    }
    char digest[kSha256HexSize];
    CheckCounts counts = CheckVariant(platform, file, settings, options, scratch, digest);
    Text body;
    const bool readBack = ReadBack(scratch, &body);
    std::fclose(scratch);
    return readBack && KeepVariant(host, anyOther, body, counts.errors, digest, variants);
}

// One variant for each name a defined(NAME) tests, except the names the file
// #defines itself, and one for a computer that matches none of them, reported
// last. Each reads only the lines the plan gives it.
bool AddAllHosts(const Platform& platform, const char* file, FilePlan& plan, const CheckOptions& options, Variants* variants) {
    NumberArray ranges;
    LoadSettings settings;
    settings.writersDirectory = options.writersDirectory;
    for (int i = 0; i < plan.NameCount(); ++i) {
        const char* name = plan.Name(i);
        if (plan.IsIntroduced(name)) continue;
        if (!plan.RangesFor(name, false, &ranges)) return false;
        PlannedLines lines(plan.Store(), ranges);
        settings.computerName = name;
        settings.lines = &lines;
        if (!AddVariant(platform, file, settings, options, name, false, variants)) return false;
    }
    if (!plan.RangesFor(nullptr, false, &ranges)) return false;
    PlannedLines lines(plan.Store(), ranges);
    settings.computerName = "";
    settings.lines = &lines;
    return AddVariant(platform, file, settings, options, kAnyOtherHost, true, variants);
}

bool AddRequestedHost(const Platform& platform, const char* file, const CheckRequest& request,
                      const CheckOptions& options, Variants* variants) {
    char name[kComputerNameSize] = "";
    LoadSettings settings;
    settings.writersDirectory = options.writersDirectory;
    if (request.asHost) {
        ShapeComputerName(request.asHost, name, sizeof name);
        settings.computerName = request.asHost;
    } else if (!OwnComputerName(platform.files, name, sizeof name)) {
        name[0] = '\0';
    }
    return AddVariant(platform, file, settings, options, name, false, variants);
}

// Room that doubles as the text fills: a text grows by small steps otherwise.
bool AppendPiece(Text* text, const char* piece) {
    const int length = static_cast<int>(std::strlen(piece));
    if (text->Capacity() - text->Length() < length && !text->Grow(text->Capacity() + length)) return false;
    return text->AppendCStr(piece);
}

bool AppendOneHost(Text* text, const char* name) {
    char piece[kHostPieceSize];
    std::snprintf(piece, sizeof piece, kOneHostFormat, name);
    return AppendPiece(text, piece);
}

bool AppendHostItem(Text* text, const char* name) {
    char piece[kHostPieceSize];
    std::snprintf(piece, sizeof piece, kHostItemFormat, name);
    return AppendPiece(text, piece);
}

// "host [A]", "hosts [A] [B]", "any other host" or "hosts [A] and any other host".
bool DescribeHosts(const Variants& variants, int leader, Text* hosts) {
    int named = 0;
    bool anyOther = false;
    for (int i = leader + 1; i > 0; i = variants.nextAlike.At(i - 1)) {
        if (variants.hosts.Value(i - 1)) {
            anyOther = true;
        } else {
            ++named;
        }
    }
    if (named == 0) return hosts->Assign(kAnyOtherHost);
    if (named == 1 && !anyOther) return AppendOneHost(hosts, variants.hosts.CStr(leader));
    bool kept = hosts->Assign(kManyHostsStart);
    for (int i = leader + 1; kept && i > 0; i = variants.nextAlike.At(i - 1)) {
        if (!variants.hosts.Value(i - 1)) kept = AppendHostItem(hosts, variants.hosts.CStr(i - 1));
    }
    return kept && (!anyOther || hosts->AppendCStr(kAndAnyOtherHost));
}

// Each distinct variant once, under a heading that names all its hosts and, for
// --all-hosts, the digest of what they run.
bool PrintVariants(const char* file, const Variants& variants, bool allHosts) {
    bool first = true;
    for (int i = 0; i < variants.bodies.Count(); ++i) {
        if (variants.leaders.At(i) != i) continue;
        Text hosts;
        if (!DescribeHosts(variants, i, &hosts)) return false;
        if (!first) ConsolePrint(kVariantSeparator);
        first = false;
        const char* digest = variants.digests.CStr(i);
        if (allHosts && digest[0] != '\0') {
            ConsolePrintMasked(kHeadingVariantFormat, file, hosts.CStr(), digest);
        } else {
            ConsolePrintMasked(kHeadingFormat, file, hosts.CStr());
        }
        std::fputs(variants.bodies.CStr(i), ConsoleStream());
        std::fflush(ConsoleStream());
    }
    return true;
}

bool AnyErrors(const Variants& variants) {
    for (int i = 0; i < variants.bodies.Count(); ++i) {
        if (variants.bodies.Value(i) > 0) return true;
    }
    return false;
}

}  // namespace

int RunCheck(const Platform& platform, int argc, char** argv) {
    CheckRequest request;
    if (!ReadCheckRequest(argc, argv, 2, &request)) return kCheckWrongWords;
    char defaultFile[kLongPathSize];
    const char* file = request.file;
    uint32_t pathError = 0;
    char basePath[kLongPathSize];
    const bool basePathKnown = ModuleBasePath(platform.files, basePath, &pathError);
    if (!file && !basePathKnown) {
        char text[kErrorTextSize];
        ConsolePrint(kNoOwnPath, SystemErrorText(platform.errors, pathError, text, sizeof text), pathError);
        return kCheckFoundErrors;
    }
    if (!file) {
        DefaultConfigPath(platform.files, defaultFile);
        file = defaultFile;
    }
    Variants variants;
    TextList unreachable;
    CheckOptions options;
    options.probePrograms = !request.noPrograms;
    options.unreachableTasks = &unreachable;
    char executableDirectory[kLongPathSize];
    if (request.file && basePathKnown) {
        DirectoryOf(basePath, executableDirectory, sizeof executableDirectory);
        options.writersDirectory = executableDirectory;
    }
    FilePlan plan;
    bool checked = FindUnreachableTasks(platform, file, options.writersDirectory, &plan, &unreachable) &&
                   (request.allHosts ? AddAllHosts(platform, file, plan, options, &variants)
                                     : AddRequestedHost(platform, file, request, options, &variants)) &&
                   PrintVariants(file, variants, request.allHosts);
    if (!checked) {
        if (!variants.failureTold) ConsolePrint(kOutOfMemory);
        return kCheckFoundErrors;
    }
    return AnyErrors(variants) ? kCheckFoundErrors : kCheckClean;
}
