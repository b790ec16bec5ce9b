// The toolkit's control record od_control and the defaults it starts from (and
// returns to for tests): what a session has before the program sets its own values.
#include "door/door_internal.h"
#include "door/od.h"

namespace {

// Constant-initialised, so od_control holds its defaults before any static
// constructor of another file can look at it.
constexpr OdControl kDefaults = {
    .program_name = "",
    .user_location = "",
    .user_name = "",
    .user_handle = "",
    .user_ansi = false,
    .user_avatar = false,
    .user_rip = false,
    .user_timelimit = 60,
    .baud = 0,
    .port = 0,
    .port_address = 0,
    .port_irq = 0,
    .serial_method = OdSerialMethod::fossil,
    .node = 0,
    .info_path = "",
    .config_file = "",
    .logfile_name = "",
    .config_support = false,
    .log_support = false,
    .logging_disabled = false,
    .config_function = nullptr,
    .before_exit = nullptr,
    .no_dropfile_function = nullptr,
    .kernel_function = nullptr,
    .dropfile_type = 0,
    .disable_flags = 0,
    .multiple_personality = false,
    .status_help = "",
    .page_pausing = true,
    .rip_reset_on_clear = false,
    .colour_codes = true,
    .colour_char = '`',
    // Single lines all round until the program chooses its own.
    .box_chars = {218, 196, 191, 179, 192, 217, 196, 179},
    .local_mode = false,
    .char_set = OdCharSet::cp437,
    .inactivity_timeout = 300,
    .sysop_name = "",
    .system_name = "",
    .od_error = ERR_NONE,
};

} // namespace

OdControl od_control = kDefaults;

void door_reset_control() {
    od_control = kDefaults;
}
