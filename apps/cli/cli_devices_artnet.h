// The Art-Net part of `tarvolin-cli devices`: the nodes that answer an ArtPoll, each output port
// with the --artnet value that sends to it.
#pragma once

#include <cstdio>
#include <string>

#include "dmx/artnet_discovery.h"

namespace tarvolin::cli {

// Reads "HOST[:PORT]" or "broadcast[:PORT]" (255.255.255.255) into `request`, resolving a host
// name; "" on success, else what is wrong with the value quoted.
std::string readArtNetDiscoveryTarget(const std::string& text, ArtNetDiscoveryRequest& request);

// Polls and prints the nodes; returns false when the poll could not be sent (the reason is
// printed to `err`).
bool printArtNetNodes(std::FILE* out, std::FILE* err, const ArtNetDiscoveryRequest& request);

}  // namespace tarvolin::cli
