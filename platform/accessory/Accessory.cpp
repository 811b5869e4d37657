/*
 * Answers what an accessory speaks, opens channels through its provider and ends them on
 * disconnect. Channels are held weakly, so the streams alone decide how long a socket lives.
 */
#include "platform/accessory/Accessory.h"

#include <algorithm>

#include "platform/accessory/AccessoryStreams.h"

bool Accessory::speaks(const std::string& protocolString) const {
  return std::find(_protocolStrings.begin(), _protocolStrings.end(), protocolString) != _protocolStrings.end();
}

void Accessory::setDelegate(const std::weak_ptr<AccessoryDelegate>& delegate) {
  std::lock_guard<std::mutex> hold(_lock);
  _delegate = delegate;
}

std::shared_ptr<AccessoryDelegate> Accessory::delegate() const {
  std::lock_guard<std::mutex> hold(_lock);
  return _delegate.lock();
}

int Accessory::openChannel(const std::string& protocolString) {
  if (!isConnected() || !speaks(protocolString) || !_provider) return -1;
  return _provider->openChannel(*this, protocolString);
}

void Accessory::remember(const std::shared_ptr<ChannelSocket>& channel) {
  std::lock_guard<std::mutex> hold(_lock);
  // Drops channels whose streams are gone, so the list does not grow with each session.
  std::erase_if(_channels, [](const auto& known) { return known.expired(); });
  _channels.push_back(channel);
}

void Accessory::disconnect() {
  // The flag falls before the list is taken: a channel remembered too late for the swap then finds
  // isConnected() false.
  _connected.store(false);
  std::vector<std::weak_ptr<ChannelSocket>> channels;
  {
    std::lock_guard<std::mutex> hold(_lock);
    channels.swap(_channels);
  }
  for (const auto& weak : channels) {
    if (auto channel = weak.lock()) channel->shutdown();
  }
}
