/*
 * Turns numeric error codes into sentences and shows them in a single warning alert. A constant
 * table maps codes to English sentences; message() searches it, text() localises the result and
 * appends the code, and dialog() falls back on text() when its caller gives no wording. Nothing is
 * remembered here between calls. The one piece of shared state is the Shell's ErrorText, which
 * dialog() reads when it needs it and empties before the alert.
 */
#include "net/ServerErrors.h"

#include "common/gAlert.h"
#include "shell/Shell.h"
#include "shell/gApp.h"

#include <algorithm>
#include <iterator>

namespace ServerErrors {

namespace {

// One row of the table. Both members are compile-time constants, so the table needs no set-up and
// owns nothing.
struct Entry
{
    // Matched exactly, sign included. It should be unique: the search stops at the first match, so
    // a second row with the same code would never be reached, nor would a row for 0.
    int code;
    // A UTF-8 literal that is also the lookup key for its translation, so rewording it here means
    // changing the key there too. Rows with the same sentence, such as 1112 and 1120, share one
    // translation.
    const char *message;
};

// The socket codes, the server's codes, the client's own and the old networking layer's.
constexpr Entry kMessages[] = {
    {100, "Internet communication driver is not installed."},
    {101, "n/a"},
    {102, "Connection dropped."},
    {103, "The domain of the address was not found or a wrong ip number in use."},
    {104, "n/a"},
    {105, "IP address currently in use."},
    {106, "Connection is not alive."},
    {107, "Trying to connect on an invalid port."},
    {108, "Running out of memory."},
    {1100, "This user is already in use. Please consider another one!"},
    {1101, "There was a database error while creating your userrecord. Please try again."},
    {1110, "Your login is okay, but the program is outdated. Please download the newest version."},
    {1111, "NetworkID not found in combination with username. In the preferencewindow you can enter the "
           "valid data."},
    {1112, "The user was not found."},
    {1113, "You gave a wrong password. Login isn't allowed."},
    {1120, "The user was not found."},
    {1121, "You gave a wrong password. Login isn't allowed."},
    {1300, "Login was incorrect. Check if the preferences are okay!"},
    {1310, "Login was incorrect. Check if the preferences are okay!"},
    {1311, "Database error while creating an email."},
    {1312, "The user was not found. You cannot send this note."},
    {1313, "There was a database error while creating your note."},
    {1314, "The note begins with a @ and that's reserved to administrators."},
    {1320, "Login was incorrect. Check if the preferences are okay!"},
    {1321, "There was a database error while deleting your note."},
    {1330, "Login was incorrect. Check if the preferences are okay!"},
    {1331, "There was a database error while deleting all your notes."},
    {1340, "Login was incorrect. Check if the preferences are okay!"},
    {1341, "There was a database error while deleting all your previous loaded notes."},
    {1370, "Login was incorrect. Check if the preferences are okay!"},
    {1371, "There was a database error while creating your SMS."},
    {1372, "You don't have credits enough to send this SMS."},
    {1401, "This voucher does not exist."},
    {1402, "This voucher is already activated."},
    {1403, "This voucher belongs not to the emailaddress who ordered it."},
    {1404, "The networkid to whom which the SMS credits must be added, does not exist."},
    {2001, "Connection could not be made."},
    {2002, "Something went wrong during internet communication."},
    {2003, "There was a timeout during communication."},
    {2004, "Connection not accepted. Server to busy!"},
    {-3150, "A Bad address was specified."},
    {-3151, "A Bad option was specified."},
    {-3152, "Missing access permission."},
    {-3153, "Bad provider reference."},
    {-3154, "No address was specified."},
    {-3155, "Call issued in wrong state."},
    {-3156, "Sequence specified does not exist."},
    {-3157, "A system error occurred."},
    {-3158, "An event occurred - call Look()."},
    {-3159, "An illegal amount of data was specified."},
    {-3160, "Passed buffer not big enough."},
    {-3161, "Provider is flow-controlled."},
    {-3162, "No data available for reading."},
    {-3163, "No disconnect indication available."},
    {-3164, "No Unit Data Error indication available."},
    {-3165, "A Bad flag value was supplied."},
    {-3166, "No orderly release indication available."},
    {-3167, "Command is not supported."},
    {-3168, "State is changing - try again later."},
    {-3169, "Bad structure type requested for OTAlloc."},
    {-3170, "A bad endpoint name was supplied."},
    {-3171, "A Bind to an in-use addr with qlen > 0."},
    {-3172, "Address requested is already in use."},
    {-3173, "Accept failed because of pending listen."},
    {-3174, "Tried to accept on incompatible endpoint."},
    {-3175, "kOTResQLenErr."},
    {-3176, "kOTResAddressErr."},
    {-3177, "kOTQFullErr."},
    {-3178, "An unspecified provider error occurred."},
    {-3179, "A synchronous call at interrupt time."},
    {-3180, "The command was cancelled."},
    {-3200, "Permission denied."},
    {-3201, "Open Transport not Found."},
    {-3202, "No such resource."},
    {-3203, "Interrupted system service."},
    {-3204, "I/O error."},
    {-3205, "No such device or address."},
    {-3208, "Bad file number."},
    {-3210, "Try operation again later."},
    {-3211, "Open Transport Out of Memory."},
    {-3212, "Permission denied."},
    {-3213, "Bad address."},
    {-3215, "Device or resource busy."},
    {-3216, "Open Transport duplicate found."},
    {-3218, "No such device."},
    {-3221, "Invalid argument."},
    {-3224, "Not a character device."},
    {-3231, "Broken pipe."},
    {-3233, "Message size too large for STREAM."},
    {-3234, "Call would block, so was aborted."},
    {-3236, "kEALREADYErr."},
    {-3237, "Socket operation on non-socket."},
    {-3238, "Destination address required."},
    {-3239, "Message too long."},
    {-3240, "Protocol wrong type for socket."},
    {-3241, "Protocol not available."},
    {-3242, "Protocol not supported."},
    {-3243, "Socket type not supported."},
    {-3244, "Operation not supported on socket."},
    {-3247, "Address already in use."},
    {-3248, "Cannot assign requested address."},
    {-3249, "Network is down."},
    {-3250, "Network is unreachable."},
    {-3251, "Network dropped connection on reset."},
    {-3252, "Software caused connection abort."},
    {-3253, "Connection reset by peer."},
    {-3254, "No buffer space available."},
    {-3255, "Socket is already connected."},
    {-3256, "Socket is not connected."},
    {-3257, "Cannot send after socket shutdown."},
    {-3258, "Too many references: cannot splice."},
    {-3259, "Connection timed out."},
    {-3260, "Connection refused."},
    {-3263, "Host is down."},
    {-3264, "No route to host."},
    {-3269, "kEPROTOErr."},
    {-3270, "kETIMEErr."},
    {-3271, "kENOSRErr."},
    {-3272, "kEBADMSGErr."},
    {-3273, "kECANCELErr."},
    {-3274, "kENOSTRErr."},
    {-3275, "kENODATAErr."},
    {-3276, "kEINPROGRESSErr."},
    {-3277, "kESRCHErr."},
    {-3278, "kENOMSGErr."},
    {-3279, "kOTClientNotInittedErr."},
    {-3280, "kOTPortHasDiedErr."},
    {-3281, "kOTPortWasEjectedErr."},
    {-3282, "kOTBadConfigurationErr."},
    {-3283, "kOTConfigurationChangedErr."},
    {-3284, "kOTUserRequestedErr."},
    {-3285, "kOTPortLostConnection."},
};

} // namespace

// For example, 2003 gives "There was a timeout during communication.", while 999 has no row and
// gives the general sentence. A code other than 0 therefore yields some text.
QString message(int code)
{
    // 0 has no row, so without this test it would come out as the general error sentence.
    if (code == 0)
        return QString();
    // A linear search, because the rows are not in one sorted order: the positive codes rise and
    // the negative ones after them fall. A binary search would need the table reordered first.
    const auto found = std::find_if(std::begin(kMessages), std::end(kMessages),
                                    [code](const Entry &entry) { return entry.code == code; });
    // The end must be tested before the row is read. The general sentence goes through text() as a
    // translation key like the others.
    return QString::fromUtf8(found != std::end(kMessages) ? found->message : "There was an unkown error.");
}

// With a sentence that comes back from the lookup unchanged, 102 gives "Connection dropped.
// [102]". The number stays visible, so codes that share a sentence can still be told apart.
QString text(int code)
{
    // The number is joined on after the lookup, because the key is the bare sentence without it.
    return gApp::gAppLocalizeGet(message(code)) + QStringLiteral(" [") + QString::number(code) +
           QLatin1Char(']');
}

// Wording given by the caller is shown as it came, without localising it here. The parameter text
// hides the function of the same name throughout this body.
void dialog(const QString &title, const QString &text, int currentError, const QString &titlePrefix)
{
    // The Shell may be absent; both uses of app below allow for null, and the alert is still
    // shown.
    Shell *app = Shell::instance();
    QString shownTitle = title;
    QString shownText = text;
    // Both must be empty for the fallback. A title alone is shown with an empty explanation, and
    // currentError and titlePrefix are then not used.
    if (title.isEmpty() && text.isEmpty()) {
        // A copy, so the wording outlives the clearing of ErrorText below.
        const QString pending = app ? app->ErrorText : QString();
        if (pending.isEmpty()) {
            // The only place where titlePrefix is used; the prefix itself is not localised here.
            shownTitle = titlePrefix + gApp::gAppLocalizeGet(QStringLiteral("Server connection error"));
            // The qualified name is needed, since plain text is the QString parameter here.
            shownText = ServerErrors::text(currentError);
        } else {
            // A pending text takes precedence over currentError, whose code then does not appear
            // in the alert.
            shownTitle = gApp::gAppLocalizeGet(QStringLiteral("Signup error"));
            shownText = pending;
        }
    }
    // Emptied before the dialog shows, so a nested event loop cannot show the same text twice.
    if (app)
        app->ErrorText.clear();
    // Built from the local copies, as ErrorText is already empty by now.
    gAlert::Request request;
    request.icon = gAlert::Icon::Warning;
    request.message = shownTitle;
    request.explanation = shownText;
    // With a single button there is no choice to act on, so the result of show() is not looked at.
    request.buttons = {QStringLiteral("OK")};
    gAlert::show(request);
}

// Needed because message(0) is empty: a refusal that carries no code would otherwise leave the
// user without an explanation.
QString notAcceptedText()
{
    return gApp::gAppLocalizeGet(QStringLiteral("The server did not accept the request."));
}

} // namespace ServerErrors
