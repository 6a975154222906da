#include <preview/DeferredSoundService.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vantrel {
namespace {

using Played = std::vector<std::pair<std::string, bool>>; // path, wait

// The loaded service's requests, from whichever thread they come.
class RecordingSound : public SoundService {
public:
    explicit RecordingSound(std::shared_ptr<Played> played, std::shared_ptr<std::mutex> mutex,
                            std::shared_ptr<std::condition_variable> changed)
        : played_(std::move(played))
        , mutex_(std::move(mutex))
        , changed_(std::move(changed)) {}

    void playFile(const std::string& path, bool wait) override {
        std::lock_guard lock(*mutex_);
        played_->emplace_back(path, wait);
        changed_->notify_all();
    }

private:
    std::shared_ptr<Played> played_;
    std::shared_ptr<std::mutex> mutex_;
    std::shared_ptr<std::condition_variable> changed_;
};

// A sound module that loads only when the test lets it, as a slow disk or a loaded machine would have it.
class DeferredSound : public testing::Test {
protected:
    DeferredSound()
        : sound([this] {
            ++loads;
            loadAllowed.wait();
            return available ? std::make_unique<RecordingSound>(played, mutex, changed) : nullptr;
        }) {}

    ~DeferredSound() override { allowLoad(); }

    void allowLoad() {
        if (!allowed) {
            allowed = true;
            allow.set_value();
        }
    }

    // What the loaded service was asked once it has been asked `count` times, or after ten seconds.
    Played playedOnce(std::size_t count) {
        std::unique_lock lock(*mutex);
        changed->wait_for(lock, std::chrono::seconds(10), [&] { return played->size() >= count; });
        return *played;
    }

    std::promise<void> allow;
    std::shared_future<void> loadAllowed = allow.get_future().share();
    bool allowed = false;
    bool available = true;
    std::atomic<int> loads = 0;
    std::shared_ptr<Played> played = std::make_shared<Played>();
    std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
    std::shared_ptr<std::condition_variable> changed = std::make_shared<std::condition_variable>();
    DeferredSoundService sound;
};

// The first click after start: the click returns at once, and the sound plays as soon as the module has loaded.
TEST_F(DeferredSound, ARequestMadeWhileLoadingPlaysOnceLoaded) {
    sound.prepare();
    sound.playFile("/music/first.wav", false);
    allowLoad();
    EXPECT_EQ(playedOnce(1), (Played{{"/music/first.wav", false}}));
    sound.playFile("/music/second.wav", false);
    EXPECT_EQ(playedOnce(2), (Played{{"/music/first.wav", false}, {"/music/second.wav", false}}));
    EXPECT_EQ(loads, 1);
}

TEST_F(DeferredSound, TheFirstRequestLoadsWhenNothingPreparedIt) {
    allowLoad();
    sound.playFile("/music/a.wav", false);
    EXPECT_EQ(playedOnce(1), (Played{{"/music/a.wav", false}}));
}

// A newer click replaces a sound that has not started yet, as it replaces one that plays.
TEST_F(DeferredSound, OnlyTheNewestRequestMadeWhileLoadingPlays) {
    sound.playFile("/music/a.wav", false);
    sound.playFile("/music/b.wav", false);
    sound.prepare();
    allowLoad();
    EXPECT_EQ(playedOnce(1), (Played{{"/music/b.wav", false}}));
    sound.playFile("/music/c.wav", false);
    EXPECT_EQ(playedOnce(2), (Played{{"/music/b.wav", false}, {"/music/c.wav", false}}));
}

TEST_F(DeferredSound, AWaitingRequestWaitsForTheLoadAndThenForTheSound) {
    std::thread letLoad([this] { allowLoad(); });
    sound.playFile("/music/a.wav", true);
    EXPECT_EQ(playedOnce(1), (Played{{"/music/a.wav", true}}));
    letLoad.join();
}

// Without the module (missing, refused, of another version) Play does nothing, and nothing waits for ever.
TEST_F(DeferredSound, WithoutAServiceRequestsDoNothing) {
    available = false;
    sound.playFile("/music/a.wav", false);
    allowLoad();
    sound.playFile("/music/b.wav", true);
    sound.playFile("/music/c.wav", false);
    EXPECT_TRUE(played->empty());
    EXPECT_EQ(loads, 1);
}

} // namespace
} // namespace vantrel
