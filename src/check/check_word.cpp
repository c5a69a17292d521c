#include "check/check_word.h"

#include <cstdio>

#include "check/check_messages.h"
#include "check/check_request.h"
#include "check/check_variant.h"
#include "check/task_reach.h"
#include "platform/computer_name.h"
#include "config/config_messages.h"
#include "config/file_writers.h"
#include "config/load_settings.h"
#include "foundation/base_path.h"
#include "foundation/console.h"
#include "foundation/error_text.h"
#include "foundation/limits.h"
#include "foundation/text.h"
#include "foundation/text_list.h"
#include "platform/error_codes.h"
#include "platform/file_system.h"

namespace {

// The variants of one check, in the order they are reported. Each host's value
// is 1 for the computer that matches no tested name; each body's value is its error count.
struct Variants {
    TextList hosts;
    TextList bodies;
};

// Checks file as settings say into a scratch stream and keeps what it printed.
bool AddVariant(const char* file, const LoadSettings& settings, const CheckOptions& options, const char* host,
                bool anyOther, Variants* variants) {
    uint32_t error = kNoError;
    FILE* scratch = CurrentFileSystem().OpenScratchStream(&error);
    if (!scratch) {
        char text[kLastErrorTextSize];
        ConsolePrint(kScratchError, LastErrorText(error, text, sizeof text));
        return false;
    }
    CheckCounts counts = CheckVariant(file, settings, options, scratch);
    Text body;
    ReadBack(scratch, &body);
    std::fclose(scratch);
    return variants->hosts.Add(host, anyOther ? 1 : 0) && variants->bodies.Add(body.CStr(), counts.errors);
}

bool IsListed(const TextList& list, const char* name) {
    for (int i = 0; i < list.Count(); ++i) {
        if (list.At(i).Equals(name)) return true;
    }
    return false;
}

// One variant for each name a defined(NAME) tests, except the names the file
// #defines itself, and one for a computer that matches none of them, reported last.
bool AddAllHosts(const char* file, const CheckOptions& options, Variants* variants) {
    TextList tested;
    TextList introduced;
    LoadSettings discovery;
    discovery.computerName = "";
    discovery.writersDirectory = options.writersDirectory;
    discovery.testedNames = &tested;
    discovery.introducedNames = &introduced;
    Variants other;
    if (!AddVariant(file, discovery, options, kAnyOtherHost, true, &other)) return false;
    for (int i = 0; i < tested.Count(); ++i) {
        const char* name = tested.CStr(i);
        if (IsListed(introduced, name)) continue;
        LoadSettings host;
        host.computerName = name;
        host.writersDirectory = options.writersDirectory;
        if (!AddVariant(file, host, options, name, false, variants)) return false;
    }
    return variants->hosts.Add(other.hosts.CStr(0), 1) &&
           variants->bodies.Add(other.bodies.CStr(0), other.bodies.Value(0));
}

bool AddRequestedHost(const char* file, const CheckRequest& request, const CheckOptions& options,
                      Variants* variants) {
    char name[kComputerNameSize] = "";
    LoadSettings settings;
    settings.writersDirectory = options.writersDirectory;
    if (request.asHost) {
        ShapeComputerName(request.asHost, name, sizeof name);
        settings.computerName = request.asHost;
    } else if (!CurrentFileSystem().ComputerName(name, sizeof name, nullptr)) {
        name[0] = '\0';
    }
    return AddVariant(file, settings, options, name, false, variants);
}

// The first variant with the same body as variant i (i itself when there is none).
int FirstAlike(const Variants& variants, int i) {
    for (int j = 0; j < i; ++j) {
        if (variants.bodies.At(j).Equals(variants.bodies.CStr(i))) return j;
    }
    return i;
}

void AppendOneHost(Text* text, const char* name) {
    char piece[kHostPieceSize];
    std::snprintf(piece, sizeof piece, kOneHostFormat, name);
    text->AppendCStr(piece);
}

void AppendHostItem(Text* text, const char* name) {
    char piece[kHostPieceSize];
    std::snprintf(piece, sizeof piece, kHostItemFormat, name);
    text->AppendCStr(piece);
}

// "host [A]", "hosts [A] [B]", "any other host" or "hosts [A] and any other host".
void DescribeHosts(const Variants& variants, int leader, Text* hosts) {
    int named = 0;
    bool anyOther = false;
    for (int i = leader; i < variants.bodies.Count(); ++i) {
        if (FirstAlike(variants, i) != leader) continue;
        if (variants.hosts.Value(i)) {
            anyOther = true;
        } else {
            ++named;
        }
    }
    if (named == 0) {
        hosts->Assign(kAnyOtherHost);
        return;
    }
    if (named == 1 && !anyOther) {
        AppendOneHost(hosts, variants.hosts.CStr(leader));
        return;
    }
    hosts->Assign(kManyHostsStart);
    for (int i = leader; i < variants.bodies.Count(); ++i) {
        if (FirstAlike(variants, i) == leader && !variants.hosts.Value(i)) {
            AppendHostItem(hosts, variants.hosts.CStr(i));
        }
    }
    if (anyOther) hosts->AppendCStr(kAndAnyOtherHost);
}

// Each distinct variant once, under a heading that names all its hosts.
void PrintVariants(const char* file, const Variants& variants) {
    bool first = true;
    for (int i = 0; i < variants.bodies.Count(); ++i) {
        if (FirstAlike(variants, i) != i) continue;
        if (!first) ConsolePrint(kVariantSeparator);
        first = false;
        Text hosts;
        DescribeHosts(variants, i, &hosts);
        ConsolePrint(kHeadingFormat, file, hosts.CStr());
        std::fputs(variants.bodies.CStr(i), ConsoleStream());
        std::fflush(ConsoleStream());
    }
}

bool AnyErrors(const Variants& variants) {
    for (int i = 0; i < variants.bodies.Count(); ++i) {
        if (variants.bodies.Value(i) > 0) return true;
    }
    return false;
}

}  // namespace

int RunCheck(int argc, char** argv) {
    CheckRequest request;
    if (!ReadCheckRequest(argc, argv, 2, &request)) return kCheckWrongWords;
    char defaultFile[kLongPathSize];
    const char* file = request.file;
    uint32_t pathError = 0;
    if (!file && !ModuleBasePathKnown(&pathError)) {
        char text[kErrorTextSize];
        ConsolePrint(kNoOwnPath, SystemErrorText(pathError, text, sizeof text), pathError);
        return kCheckFoundErrors;
    }
    if (!file) {
        DefaultConfigPath(defaultFile);
        file = defaultFile;
    }
    Variants variants;
    TextList unreachable;
    CheckOptions options;
    options.probePrograms = !request.noPrograms;
    options.unreachableTasks = &unreachable;
    char executableDirectory[kLongPathSize];
    if (request.file && ModuleBasePathKnown(&pathError)) {
        DirectoryOf(ModuleBasePath(), executableDirectory, sizeof executableDirectory);
        options.writersDirectory = executableDirectory;
    }
    bool checked = FindUnreachableTasks(file, options.writersDirectory, &unreachable) &&
                   (request.allHosts ? AddAllHosts(file, options, &variants)
                                     : AddRequestedHost(file, request, options, &variants));
    if (!checked) return kCheckFoundErrors;
    PrintVariants(file, variants);
    return AnyErrors(variants) ? kCheckFoundErrors : kCheckClean;
}
