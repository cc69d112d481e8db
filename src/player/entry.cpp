/*
 * Prints help or the version and stops, or gathers the option text and the screen size, reads the
 * options and shows the help in a message box with exit code 1 when they are bad. Otherwise it
 * requests any display mode and warns on stderr when there is no real screen. It then fills
 * PlayerServices with callbacks for questions, web addresses, sleeping, the sound driver and the
 * stored volume, and hands over to RunPlayer.
 */
#include "player/entry.h"

#include <cstdio>
#include <string>

#include "display/display_buffer.h"
#include "platform/clock.h"
#include "platform/profile.h"
#include "platform/ui.h"
#include "platform/window.h"
#include "player/build_info.h"
#include "player/options.h"
#include "player/player.h"
#include "player/string_resource.h"
#include "player/volume.h"
#include "sound/sound_drivers.h"

namespace dova {

int PlayerMain(int argc, char** argv, const uint8_t* end_card, size_t end_card_size) {
  // argv[0] is the program path, so only the arguments behind it are checked; help is tested first
  // and wins when both are asked for.
  if (AsksForHelp(argc - 1, argv + 1)) {
    std::printf("%s\n%s\n", HelpText().c_str(), NewKeysText().c_str());
    return 0;
  }
  if (AsksForVersion(argc - 1, argv + 1)) {
    std::printf("dovaplay %s (built %s)\n", kPlayerVersion, BuildDate());
    return 0;
  }
  OptionSources sources;
  sources.resource = OptionPrefix();
  sources.command_line = JoinCommandLine(argc - 1, argv + 1);
  // Kept as a function, so the profile is read only when ReadOptions calls it.
  sources.quick_play = [] { return GetProfileString("Vistrel", "DovaQuickPlay", "", 256); };
  ScreenInfo screen = GetScreenInfo();
  sources.screen_width = screen.width;
  sources.screen_height = screen.height;
  PlayerOptions options;
  std::string names;
  if (!ReadOptions(sources, &options, &names)) {
    ShowMessageBox(nullptr, kHelpTitle, HelpText().c_str(), BoxIcon::kInformation);
    return 1;
  }
  // The mode is requested before the player opens any window.
  if (options.mode_value) RequestDisplayMode(options.mode_width, options.mode_height, options.mode_depth);
  if (!WindowSystemIsReal())
    std::fprintf(stderr, "dovaplay: no screen reachable; playing into a memory surface\n");

  PlayerServices services;
  services.build_date = BuildDate();
  services.site_root = SiteRoot();
  services.end_card = end_card;
  services.end_card_size = end_card_size;
  services.reminder.ask_yes_no = [](const char* title, const char* text) {
    return ShowMessageBox(nullptr, title, text, BoxIcon::kQuestion, true);
  };
  services.reminder.open_address = [](const std::string& address) { OpenWebAddress(address); };
  services.reminder.sleep = [](uint32_t ms) { SleepMs(ms); };
  services.install_sound = [](bool waveout) {
    InstallSoundDriver(waveout ? WaveOutSelector : DirectSoundSelector, nullptr);
  };
  services.load_volume = [] {
    return VolumeLevelFromText(GetProfileString("Vistrel", "DovaVolume", "", 8).c_str());
  };
  services.save_volume = [](int level) { WriteProfileString("Vistrel", "DovaVolume", std::to_string(level).c_str()); };
  return RunPlayer(options, names, services);
}

}  // namespace dova
