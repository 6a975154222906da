#pragma once

#include <core/SoundService.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace vantrel {

// A sound service that is loaded apart from the window: the sound's libraries take longer to load than the window
// to appear. Loading starts on a thread of its own when prepare() is called (the window calls it once it has been
// painted) or at the first request, whichever comes first, so neither the window nor a click waits for it. A
// request that comes while the service loads is played as soon as it has loaded; a newer one replaces it, as it
// would replace a playing sound. When the service cannot be had, requests do nothing, as when a file cannot be
// played.
class DeferredSoundService final : public SoundService {
public:
    // Gives the service, or null when there is none; called once, on the loading thread.
    using Load = std::function<std::unique_ptr<SoundService>()>;

    explicit DeferredSoundService(Load load);
    // Waits for the loading to end.
    ~DeferredSoundService() override;
    DeferredSoundService(const DeferredSoundService&) = delete;
    DeferredSoundService& operator=(const DeferredSoundService&) = delete;

    void prepare();
    void playFile(const std::string& path, bool wait) override;

private:
    enum class State { NotStarted, Loading, Loaded };

    void startLoading(std::unique_lock<std::mutex>& lock);
    void loadInBackground();

    Load load_;
    std::mutex mutex_;
    std::condition_variable loaded_;
    State state_ = State::NotStarted;
    std::unique_ptr<SoundService> service_;
    // The newest request made while the service loaded.
    std::optional<std::string> pending_;
    std::thread loader_;
};

} // namespace vantrel
