// The small process-wide state the game's screens share.
#pragma once

class LevelVo;

class GameState {
public:
    static GameState* getInstance();
    static void destroyInstance();

    LevelVo* getCurrentLevel() const { return _currentLevel; }
    void setCurrentLevel(LevelVo* level) { _currentLevel = level; }
    // Result of the last finished play: 0 failure, 1 pass, 2 perfect.
    int getLastResult() const { return _lastResult; }
    void setLastResult(int result) { _lastResult = result; }
    // The stored best the current level had before a pass or perfect; 0 after a failure.
    int getPreviousBest() const { return _previousBest; }
    void setPreviousBest(int best) { _previousBest = best; }
    // One more coin, then "EVENT_GAME_coin".
    void addCoin();

private:
    LevelVo* _currentLevel = nullptr;  // owned by the game data
    int _lastResult = 0;
    int _previousBest = 0;
};

class GameSettings {
public:
    static GameSettings* getInstance();
    static void destroyInstance();

    // "cn" or "en": the language folder chosen at start-up.
    const char* getLanguage() const { return _language; }
    void setLanguage(const char* language) { _language = language; }
    int getShareKind() const { return _shareKind; }
    void setShareKind(int kind) { _shareKind = kind; }
    // On the very first start, grants the starting coins of the game
    // parameters; then gives the sound manager the stored sound switch.
    void initUserData();

private:
    const char* _language = nullptr;
    int _shareKind = 1;
};

// Phones taller than the classic 2:3 screen, where the screens shift their layout.
bool isTallPhoneScreen();
