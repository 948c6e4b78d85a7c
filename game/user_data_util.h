// Everything the game remembers between runs, in the user-defaults store.
#pragma once

class UserDataUtil {
public:
    static bool isFirstUsed();
    static void setFirstUsed(bool value);
    static bool isSoundOn();
    static void setSoundOn(bool value);
    static int getCoin();
    static void setCoin(int coins);
    static int getBestScore();
    // Best result of a level: 0 none, 1 pass, 2 perfect.
    static int getLevelResult(int area, int order);
    // Keeps a greater stored result, so a best result never goes down.
    static void setLevelResult(int area, int order, int result);
    static bool isTipsUnlocked(int area, int order);
    static void setTipsUnlocked(int area, int order, bool unlocked);
};
