// The texts and limits of the check word, which shows what a schedule will do
// without running it. Everything goes to standard output.
#pragma once

// The word, matched like the others (a leading '-' or '/' dropped, case ignored).
constexpr char kWordCheck[] = "check";
// The usage line, with the program's name, after the existing ones.
constexpr char kUsageCheck[] =
    "%s -check [file] [--as-host NAME | --all-hosts] [--no-programs] to check a schedule\n";

constexpr char kOptionAsHost[] = "--as-host";
constexpr char kOptionAllHosts[] = "--all-hosts";
constexpr char kOptionNoPrograms[] = "--no-programs";

// Wrong words: the message, then the usage line.
constexpr char kUnknownOption[] = "check : unknown option [%s]\n";
constexpr char kMissingHostName[] = "check : --as-host needs a computer name\n";
constexpr char kBothHostOptions[] = "check : --as-host and --all-hosts cannot be given together\n";
constexpr char kRepeatedOption[] = "check : option [%s] given twice\n";
constexpr char kExtraArgument[] = "check : one file only : [%s] is one too many\n";

// No file was named, and the program's own path, beside which its file lies,
// cannot be had: the system's text and code.
constexpr char kNoOwnPath[] = "check : the program's own path cannot be had : [%s (0x%x)]\n";

// The check could not keep a variant's lines aside: the last error's text and code.
constexpr char kScratchError[] = "check : no scratch file : %s\n";

// Memory ran out: what was checked so far is no answer, and none is printed.
constexpr char kOutOfMemory[] = "check : out of memory : the check is incomplete\n";

// The heading of each variant: the file, then the hosts it stands for.
constexpr char kHeadingFormat[] = "Checking [%s] as %s\n";
// With --all-hosts, the variant's digest after its hosts (for a file that loaded).
constexpr char kHeadingVariantFormat[] = "Checking [%s] as %s variant [%s]\n";
constexpr char kOneHostFormat[] = "host [%s]";
constexpr char kManyHostsStart[] = "hosts";
constexpr char kHostItemFormat[] = " [%s]";
constexpr char kAnyOtherHost[] = "any other host";
constexpr char kAndAnyOtherHost[] = " and any other host";
// Room for one piece of the hosts' text: a bracketed name and its blank.
constexpr int kHostPieceSize = 160;

// What a start of task #n would meet.
constexpr char kProgramFormat[] = "#%d program [%s] exists [%s] regular file [%s] executable [%s]\n";
constexpr char kYes[] = "yes";
constexpr char kNo[] = "no";
constexpr char kWarnUnquotedBlank[] =
    "#%d warning : the program path holds a blank but is not quoted : the system tries each shorter path first\n";
constexpr char kWarnCommandScript[] =
    "#%d warning : a .cmd or .bat command : the command interpreter parses its arguments\n";

// Every message and warning begins with the line of the file it is about.
constexpr char kLinePrefix[] = "line %d: ";
// A task line that every host --all-hosts knows skips.
constexpr char kWarnUnreachableTask[] = "warning : the task can never run : no host that --all-hosts knows reads it\n";

// The closing line of each variant.
// After the listing, when the file gives an "overlap" key: the policy it sets for
// the periodic tasks. A version that does not know the key starts every one.
constexpr char kOverlapSkipPolicy[] =
    "overlap [skip] : a periodic task whose previous start still runs is not started at its due time\n";
constexpr char kOverlapAllowPolicy[] =
    "overlap [allow] : a periodic task is started at its due time even while its previous start runs\n";

constexpr char kClosingFormat[] = "Errors [%d] warnings [%d]\n";
// Between two variants.
constexpr char kVariantSeparator[] = "\n";

// Exit statuses of the word.
constexpr int kCheckClean = 0;
constexpr int kCheckFoundErrors = 1;
constexpr int kCheckWrongWords = 2;
