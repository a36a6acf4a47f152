#pragma once
// Work a driver starts by itself, outside any instrument operation: the
// logins and the first prompt that follow a session's connect event, the
// reconnect of a socket. Such work waits on its link, so it yields to the
// event loop; it runs with HardwareBusy set, as the driver calls of the
// operations do, so that the timer ticks stay out of the instrument layer
// meanwhile. The flag is put back as it was when the work ends, also when
// it fails or throws.
//
//   connect(&session, &RloginClient::sessionConnected, [this](int i) {
//       RunDriverWork([&] { JeolRloginPassword(i); ... });
//   });

#include <utility>

#include "shell/shell_state.h"

class DriverWorkScope {
  public:
    DriverWorkScope() : previous_(Shell.HardwareBusy) { Shell.HardwareBusy = true; }
    ~DriverWorkScope() { Shell.HardwareBusy = previous_; }
    DriverWorkScope(const DriverWorkScope&) = delete;
    DriverWorkScope& operator=(const DriverWorkScope&) = delete;

  private:
    bool previous_;
};

template <class Body>
decltype(auto) RunDriverWork(Body&& body) {
    DriverWorkScope busy;
    return std::forward<Body>(body)();
}
