#pragma once

namespace tessel {

// The director's single renderer. So far it clears the frame and keeps the
// depth state and the draw counters; render commands and queues come with
// the rendering work.
class Renderer {
public:
    Renderer() = default;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Called when the director gets its GL view.
    void setupGLBuffers() { _glViewAssigned = true; }
    // Executes what was queued since the last render.
    void render() {}
    // Clears colour and depth with the clear colour GL holds.
    void clear();
    // The depth state used for 2D drawing.
    void setDepthTest(bool enable);
    bool getDepthTest() const { return _isDepthTestFor2D; }

    // Draw calls and indices drawn since the counters were last zeroed.
    void clearDrawStats() {
        _drawnBatches = 0;
        _drawnVertices = 0;
    }
    long getDrawnBatches() const { return _drawnBatches; }
    long getDrawnVertices() const { return _drawnVertices; }
    void addDrawnBatches(long number) { _drawnBatches += number; }
    void addDrawnVertices(long number) { _drawnVertices += number; }

    bool isGLViewAssigned() const { return _glViewAssigned; }

private:
    bool _glViewAssigned = false;
    bool _isDepthTestFor2D = false;
    long _drawnBatches = 0;
    long _drawnVertices = 0;
};

}  // namespace tessel
