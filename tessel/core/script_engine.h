#pragma once

namespace tessel {

class Ref;

// A node life-cycle event for a script engine: {the node, the action code}.
struct BasicScriptData {
    void* nativeObject;
    void* value;
};

struct ScriptEngineEvent {
    enum Kind { kNodeEvent = 0 };
    int kind;
    void* data;
};

// What a script engine would implement. None is installed in this system;
// the hooks exist so that Ref and Node can notify one.
class ScriptEngineInterface {
public:
    virtual ~ScriptEngineInterface() = default;
    // Kind 2 wants to hear of every object's death.
    virtual int scriptKind() const = 0;
    virtual void dropScriptObject(Ref* object) = 0;
    virtual int deliverEvent(ScriptEngineEvent* event) = 0;
    virtual void setCameFromScript(bool fromScript) = 0;
    virtual bool cameFromScript() const = 0;
};

class ScriptEngineManager {
public:
    static ScriptEngineManager* getInstance();
    static void destroyInstance();
    // The installed engine, without creating the manager.
    static ScriptEngineInterface* peekScriptEngine();

    ScriptEngineInterface* getScriptEngine() const { return _engine; }
    // Takes ownership; a previously installed engine is deleted.
    void setScriptEngine(ScriptEngineInterface* engine);
    void removeScriptEngine();

    // The senders assume an engine is installed: callers only use them for
    // nodes whose script kind was set by one.
    static bool sendNodeEventClearingScriptFlag(void* node, int action);
    static bool sendNodeEventUnlessFromScript(void* node, int action);
    static void sendNodeEvent(void* node, int action);

private:
    ScriptEngineManager() = default;
    ~ScriptEngineManager();
    static int deliverNodeEvent(void* node, int action);
    ScriptEngineInterface* _engine = nullptr;
};

}  // namespace tessel
