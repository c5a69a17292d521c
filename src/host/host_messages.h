// The texts that the command line, console mode and the installer print on standard output.
#pragma once

// The command-line words, tried in this order; a leading '-' or '/' is dropped and case is ignored.
constexpr char kWordInstall[] = "install";
constexpr char kWordRemove[] = "remove";
constexpr char kWordDebug[] = "debug";
constexpr char kWordRun[] = "run";

// Usage lines, each with the program's name, printed before the dispatcher is started.
constexpr char kUsageInstall[] = "%s -install [--start demand|auto|delayed] to install the service\n";
constexpr char kUsageRemove[] = "%s -remove       to remove the service\n";
constexpr char kUsageRun[] = "%s -run <params> to run as a console app, not service\n";
constexpr char kDispatcherCalled[] = "\nStartServiceCtrlDispatcher being called.\n";
constexpr char kDispatcherWait[] = "This may take several seconds.  Please wait.\n";
// The error event's text when the dispatcher cannot be started.
constexpr char kDispatcherFailed[] = "StartServiceCtrlDispatcher failed.";

// Console mode, each with the display name.
constexpr char kRunningFormat[] = "Running %s.\n";
constexpr char kStoppingFormat[] = "Stopping %s.\n";
// The console's stop events could not be taken the usual way: the last error's text and code.
constexpr char kConsoleHandlerFailed[] = "Console control handler failed - %s\n";

// Installation and removal: the display name or the last error's text and code.
constexpr char kUnableToInstall[] = "Unable to install %s - %s\n";
constexpr char kOpenManagerFailed[] = "OpenSCManager failed - %s\n";
constexpr char kCreateServiceFailed[] = "CreateService failed - %s\n";
constexpr char kInstalledFormat[] = "%s installed.\n";
constexpr char kOpenServiceFailed[] = "OpenService failed - %s\n";
constexpr char kStoppingServiceFormat[] = "Stopping %s.";
constexpr char kStopWaitDot[] = ".";
constexpr char kStoppedFormat[] = "\n%s stopped.\n";
constexpr char kFailedToStopFormat[] = "\n%s failed to stop.\n";
constexpr char kRemovedFormat[] = "%s removed.\n";
constexpr char kDeleteServiceFailed[] = "DeleteService failed - %s\n";

// The words after "install": the start type (demand unless given), and the two that
// the Windows package's own install adds: take over a registration that is there
// (pointing it at this program), and replace the schedule that 1.0.0 installed.
constexpr char kOptionStart[] = "--start";
constexpr char kOptionTakeOver[] = "--take-over";
constexpr char kOptionReplaceOldExample[] = "--replace-old-example";
constexpr char kStartDemand[] = "demand";
constexpr char kStartAuto[] = "auto";
constexpr char kStartDelayed[] = "delayed";
// Wrong words after "install": the message, then the usage lines; nothing is installed.
constexpr char kInstallUnknownWord[] = "install : unknown word [%s]\n";
constexpr char kInstallMissingStart[] = "install : --start needs demand, auto or delayed\n";
constexpr char kInstallUnknownStart[] = "install : unknown start type [%s] : demand, auto or delayed\n";
constexpr char kInstallRepeatedWord[] = "install : [%s] given twice\n";
// The start type or the registration's program could not be set: the service stays installed.
constexpr char kChangeServiceFailed[] = "ChangeServiceConfig failed - %s\n";

// The executable's full file name, and the quoted form registered as the service's command line.
constexpr int kModuleFileNameSize = 512;
constexpr char kQuotedCommandLine[] = "\"%s\"";
constexpr int kQuotedCommandLineSize = kModuleFileNameSize + 2;

// The service's description and the event log's source, written by install and
// taken back by remove; a failure is reported and leaves the service as it is.
constexpr char kDescribeServiceFailed[] = "ChangeServiceConfig2 failed - %s\n";
constexpr char kAddEventSourceFailed[] = "Event source registration failed - %s\n";
constexpr char kDeleteEventSourceFailed[] = "Event source removal failed - %s\n";

// The schedule that version 1.0.0's Windows package installed was the Linux example.
// An install asked to replace it replaces exactly that file, byte for byte (by its
// SHA-256), with the Windows example that the package puts beside the program.
constexpr char kOldExampleSha256[] = "227a93ccf199bf03189fe461cb92e66dc062fc0f9ab8ba16257ed58197a8f43c";
constexpr char kScheduleExtension[] = ".ini";
constexpr char kWindowsExampleExtension[] = ".example.ini";
constexpr long kExampleSizeLimit = 64 * 1024;
constexpr char kOldExampleReplaced[] = "%s was the example schedule of version 1.0.0: it is now the Windows example.\n";
// The path and the last error's text and code.
constexpr char kOldExampleReplaceFailed[] = "Example schedule replacement failed - %s : %s\n";
