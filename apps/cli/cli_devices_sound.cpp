/*
 * Prints the cards with their inputs indented below them and a star at the input in use; the
 * numbers shown are positions in the lists that LinuxSoundDevices returns.
 */
#include "cli_devices_sound.h"

#include <string>
#include <vector>

#include "platform/adapters/linux_sound_devices.h"

namespace tarvolin::cli {

void printSoundDevices(std::FILE* out) {
    LinuxSoundDevices devices;
    std::fprintf(out, "Sound cards (--card N) and their recording inputs (--input M):\n");
    const std::vector<std::string> cards = devices.cardNames();
    for (std::size_t card = 0; card < cards.size(); ++card) {
        std::fprintf(out, "  %zu  %s\n", card, cards[card].c_str());
        auto inputs = devices.recordInputs(static_cast<int>(card));
        // A card without an input list still shows an input 0, so there is an index to give to
        // --input.
        if (!inputs) {
            std::fprintf(out, "       0  Universal input\n");
            continue;
        }
        const int current = devices.currentRecordInput(static_cast<int>(card));
        for (std::size_t i = 0; i < inputs->size(); ++i)
            std::fprintf(out, "     %c %zu  %s\n", static_cast<int>(i) == current ? '*' : ' ', i,
                         (*inputs)[i].c_str());
    }
    // Without a sound server, a list of one entry is taken to mean that no capture card was found.
    if (!devices.soundServer() && cards.size() == 1)
        std::fprintf(out, "  (no sound server and no sound card with a capture device found)\n");
}

}  // namespace tarvolin::cli
