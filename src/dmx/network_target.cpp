#include "dmx/network_target.h"

#include <charconv>
#include <string_view>

namespace tarvolin {

namespace {

constexpr int kArtNetLastPortAddress = 32767;
constexpr int kSacnLastUniverse = 63999;
constexpr int kOlaLastUniverse = 2147483647;

bool readNumber(std::string_view text, int low, int high, int& out) {
    if (text.empty() || text.size() > 10)
        return false;
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || end != text.data() + text.size() || v < low || v > high)
        return false;
    out = v;
    return true;
}

// "N.S.U" with net 0..127, sub-net 0..15 and universe 0..15.
bool readNetSubUni(std::string_view text, int& portAddress) {
    // Cuts at the first two dots. A third dot ends up in the last part, where readNumber refuses
    // it.
    const auto first = text.find('.');
    const auto second = first == std::string_view::npos ? first : text.find('.', first + 1);
    if (second == std::string_view::npos)
        return false;
    int net = 0, sub = 0, uni = 0;
    if (!readNumber(text.substr(0, first), 0, 127, net) ||
        !readNumber(text.substr(first + 1, second - first - 1), 0, 15, sub) ||
        !readNumber(text.substr(second + 1), 0, 15, uni))
        return false;
    // "1.2.3" gives 256 + 32 + 3 = 291. The ranges checked above keep the three bit fields from
    // overlapping.
    portAddress = net << 8 | sub << 4 | uni;
    return true;
}

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

}  // namespace

const char* NetworkProtocolName(NetworkProtocol protocol) {
    switch (protocol) {
        case NetworkProtocol::ArtNet:
            return "Art-Net";
        case NetworkProtocol::Sacn:
            return "sACN";
        case NetworkProtocol::Ola:
            return "OLA";
    }
    return "?";
}

std::string ParseNetworkUniverse(NetworkProtocol protocol, const std::string& text, int& universe) {
    if (protocol == NetworkProtocol::Ola) {
        if (readNumber(text, 0, kOlaLastUniverse, universe))
            return "";
        return "the OLA universe must be 0..2147483647, not " + quoted(text);
    }
    if (protocol == NetworkProtocol::ArtNet) {
        if (readNumber(text, 0, kArtNetLastPortAddress, universe) || readNetSubUni(text, universe))
            return "";
        return "the Art-Net universe must be a port-address 0..32767 or Net.Sub.Uni "
               "(0..127.0..15.0..15), not " +
               quoted(text);
    }
    if (readNumber(text, 1, kSacnLastUniverse, universe))
        return "";
    return "the sACN universe must be 1..63999, not " + quoted(text);
}

std::string ParseNetworkTarget(NetworkProtocol protocol, const std::string& text,
                               NetworkTarget& out) {
    if (protocol == NetworkProtocol::Ola) {
        NetworkTarget t;
        std::string why = ParseNetworkUniverse(protocol, text, t.universe);
        if (!why.empty())
            return why;
        out = t;
        return "";
    }
    const bool art = protocol == NetworkProtocol::ArtNet;
    const std::string form = art ? "HOST[:PORT][/UNIVERSE]" : "HOST|multicast[:PORT][/UNIVERSE]";
    const auto malformed = [&](const std::string& why) {
        return why + " in " + quoted(text) + " (write " + form + ")";
    };
    NetworkTarget t;
    t.universe = art ? 0 : 1;
    std::string_view rest = text;

    // The host: "[...]" for IPv6, else everything up to the first ':' or '/'.
    if (!rest.empty() && rest.front() == '[') {
        const auto close = rest.find(']');
        if (close == std::string_view::npos)
            return malformed("an unclosed '['");
        t.host = std::string(rest.substr(1, close - 1));
        t.bracketed = true;
        rest.remove_prefix(close + 1);
        if (!rest.empty() && rest.front() != ':' && rest.front() != '/')
            return malformed("unexpected text after ']'");
    } else {
        const auto end = rest.find_first_of(":/");
        t.host = std::string(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    }
    if (t.host.empty())
        return malformed("no receiver address");
    if (t.host.find_first_of(" \t[]") != std::string::npos)
        return malformed("a space or bracket in the address");

    // Then ":PORT/UNIVERSE", "/UNIVERSE" or, as earlier versions wrote it, ":UNIVERSE".
    std::string_view portText, universeText;
    bool hasUniverse = false;
    if (!rest.empty() && rest.front() == ':') {
        rest.remove_prefix(1);
        const auto slash = rest.find('/');
        if (slash == std::string_view::npos) {
            if (rest.find(':') != std::string_view::npos)
                return malformed(t.bracketed ? "more than one ':' after the address"
                                             : "more than one ':' (an IPv6 address goes in "
                                               "brackets, a port before '/UNIVERSE')");
            universeText = rest;
            hasUniverse = true;
            rest = {};
        } else {
            portText = rest.substr(0, slash);
            rest.remove_prefix(slash);
            if (portText.find(':') != std::string_view::npos)
                return malformed(t.bracketed ? "more than one ':' after the address"
                                             : "more than one ':' (an IPv6 address goes in "
                                               "brackets)");
            int port = 0;
            if (!readNumber(portText, 1, 65535, port))
                return malformed("the port must be 1..65535, not " + quoted(std::string(portText)));
            t.port = static_cast<std::uint16_t>(port);
        }
    }
    if (!rest.empty() && rest.front() == '/') {
        rest.remove_prefix(1);
        if (rest.find_first_of(":/") != std::string_view::npos)
            return malformed("unexpected text after the universe");
        universeText = rest;
        hasUniverse = true;
    }
    if (hasUniverse) {
        std::string why = ParseNetworkUniverse(protocol, std::string(universeText), t.universe);
        if (!why.empty())
            return why + " in " + quoted(text);
    }

    if (t.bracketed || t.host.find(':') != std::string::npos)
        return art ? "Art-Net runs over IPv4 only, not " + quoted(text)
                   : "sACN over IPv6 is not supported yet: " + quoted(text);
    if (t.host == "multicast" && art)
        return "Art-Net has no multicast: give a node's address or a broadcast address, not " +
               quoted(text);
    out = t;
    return "";
}

}  // namespace tarvolin
