#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tessel/math/color.h"
#include "tessel/math/mat4.h"
#include "tessel/math/rect.h"
#include "tessel/renderer/custom_command.h"
#include "tessel/renderer/group_command.h"
#include "tessel/renderer/texture2d.h"
#include "tessel/scene/node.h"

namespace tessel {

class Image;
class Sprite;

// A node with an off-screen framebuffer whose colour attachment is a
// texture. Nodes visited between `begin` (or a `beginWithClear`) and `end`
// queue their commands into a group that draws into the texture when the
// renderer executes it. The texture is shown by an internal sprite child;
// its pixels can be read back into an image and saved in the writable
// directory.
class RenderTexture : public Node {
public:
    // Called once a save has run: the full path written, or an empty path
    // when nothing could be written.
    using SaveCallback = std::function<void(RenderTexture*, const std::string&)>;

    // An image kind for saveToFile; the file name's extension decides.
    enum class ImageFormat : int { JPEG = 0, PNG = 1 };

    // width x height points (times the content scale factor in pixels),
    // without depth or stencil; null when the texture cannot be made.
    static RenderTexture* create(int width, int height,
                                 Texture2D::PixelFormat format = Texture2D::PixelFormat::RGBA8888);
    // With a depth (and stencil) renderbuffer of that GL format; 0 for none.
    static RenderTexture* create(int width, int height, Texture2D::PixelFormat format, GLuint depthStencilFormat);

    ~RenderTexture() override;

    virtual bool initWithWidthAndHeight(int width, int height, Texture2D::PixelFormat format,
                                        GLuint depthStencilFormat = 0);

    // Only the sprite is drawn: other children of a render texture never are.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;

    // The off-screen pass: begin and end must pair within one frame (they
    // push and pop the director's projection and model-view stacks and the
    // renderer's group stack). A pass begun during the frame's draw is drawn
    // by the frame's render, in its place among the frame's commands, each
    // pass of the draw once (two passes of one render texture in one draw
    // each draw in their own place); one begun at any other time (a touch
    // handler, a scheduler or action callback, a save callback, or a custom
    // command's function during a render) is drawn when it ends, so that
    // what it visited may be let go at once and the texture holds the
    // picture as it was.
    // A begin while this render texture's own pass is open joins that pass:
    // what is visited until its end goes into the same texture, its clear (if
    // any) and a clearDepth run in their place, and only the outermost end
    // ends the pass. A begin from a command of this render texture's own pass
    // while that pass is being drawn is refused with a log line, and its end
    // ignored.
    // A pass still open once the frame has drawn everything (an end
    // forgotten) is ended then, with a log line; what it holds is what was
    // visited until then, and the frames after draw as asked. One still open
    // when the director ends is ended there, undrawn, with a log line, before
    // the scenes and the renderer go: a render texture held past the end
    // and let go afterwards has nothing left to end.
    // A render texture let go with its pass open (an end missing) ends that
    // pass first, with a log line: the texture holds what was visited until
    // then, and the window and every later pass draw as asked. So does a
    // pass of the frame's draw that is ended and not yet drawn: it is drawn
    // at once, and nothing of the render texture stays queued.
    // Passes of several render textures nest: the last begun is ended first.
    // An end whose pass still holds passes begun inside it and not ended (a
    // mistake) ends those first, with a log line, and then its own; their
    // own ends, when they come, are ignored with a log line. Such a pass
    // holds what was visited until then; the window and every later pass
    // draw as asked.
    virtual void begin();
    virtual void beginWithClear(float r, float g, float b, float a);
    virtual void beginWithClear(float r, float g, float b, float a, float depth);
    virtual void beginWithClear(float r, float g, float b, float a, float depth, int stencil);
    virtual void beginWithClear(float r, float g, float b, float a, float depth, int stencil,
                                GLbitfield flags);
    virtual void end();
    // A pass of its own that clears the depth buffer; inside an open pass of
    // this render texture, a depth clear in its place in that pass.
    virtual void clearDepth(float depth);
    // At once, on whatever framebuffer is bound now.
    virtual void clearStencil(int stencil);

    // Saves the texture's picture (top row first) as writable path + file
    // name. A file name that is empty, absolute, holds a separator or is
    // ".." is refused at once: false, and the callback (when given) is
    // called with an empty path.
    // The file holds the picture as it stood when the save was asked for:
    // outside the frame's draw (a touch handler, a scheduler or action
    // callback, a save callback) the pixels are read at once; during the
    // frame's draw the save reads them in its place among the frame's
    // commands; during a pass of this render texture, as that pass leaves
    // the texture. The file is written when the renderer reaches the save:
    // in this frame's render, or the next frame's when asked for after it.
    // Every save is its own and keeps this render texture alive until it
    // has been told. Its callback is called once, after the frame whose
    // render wrote the file has drawn everything (never while the renderer
    // walks the frame's commands), in the order the saves were asked for:
    // it may change the scene as a handler does (close a dialog, let this
    // render texture go, replace the scene), a pass made there is drawn at
    // its end and a save asked there reads the texture at once. When the
    // director ends, every save not yet told is told before the scenes go:
    // a save written with its path, one never written with an empty path
    // and a log line.
    bool saveToFile(const std::string& fileName, ImageFormat format = ImageFormat::JPEG, bool keepAlpha = true,
                    const SaveCallback& callback = nullptr);

    // The texture's pixels as a new RGBA8888 image owned by the caller
    // (released with release()), top row first when flipped; null without a
    // texture.
    Image* newImage(bool flipImage = true);

    Sprite* getSprite() const { return _sprite; }
    Texture2D* getTexture() const { return _texture; }
    GLuint getFramebuffer() const { return _FBO; }
    GLuint getDepthRenderbuffer() const { return _depthRenderBuffer; }
    GLbitfield getClearFlags() const { return _clearFlags; }
    const ColorRGBAFloat& getClearColor() const { return _clearColor; }
    float getClearDepth() const { return _clearDepth; }
    int getClearStencil() const { return _clearStencil; }

protected:
    RenderTexture();

    // A clear asked for in a pass, with the values of its own request: the
    // pass runs it later, and later requests change the stored values.
    struct ClearStep {
        CustomCommand command;
        GLbitfield flags = 0;
        ColorRGBAFloat color;
        float depth = 0.0f;
        int stencil = 0;
    };
    // The commands of one kind of pass. A pass joining the frame's commands
    // and one drawn when it ends have their own, since one of each may be
    // under way at once (a pass made in a save's callback while the frame's
    // render draws this render texture's pass).
    struct PassCommands {
        GroupCommand group;
        CustomCommand begin;
        CustomCommand end;
        // The director's matrices as begin found them.
        Mat4 projection;
        Mat4 transform;
        // The clears of the pass under way; spent ones are used again once
        // the group's queue has been drawn.
        std::vector<std::unique_ptr<ClearStep>> clears;
        size_t clearsUsed = 0;
        // The begin command has run since the pass began: the pass's
        // framebuffer was bound then, over what the draw found (kept at
        // this depth of the passes being drawn).
        bool beginDrawn = false;
        size_t drawDepth = 0;
        // Between its begin command and its end command as they run.
        bool drawing = false;
    };

    void onBegin(PassCommands& pass);
    void onEnd(PassCommands& pass);
    // The automatic-drawing clear, with the stored values.
    void onClear();
    void onClearStep(const ClearStep& step);
    // Adds a clear of the flags, with the stored values, to the open pass.
    void addClearStep(GLbitfield flags);
    // The commands for a pass joining the frame's: a record no queue holds
    // any more, or a new one.
    PassCommands& takeFramePass();
    // Ends the innermost begin of this render texture's open pass, which is
    // the innermost open pass of all render textures.
    void endOpenPass();
    // Once the frame has drawn everything, or when the director ends:
    // passes still open (a begin without its end, a mistake) are ended with
    // a log line, and a begin drawn without its end gives the window back
    // its framebuffer and viewport, so that the frames after draw as asked.
    // At the director's end their queues are emptied undrawn first.
    enum class PassesLeftOpen { FrameDrawn, DirectorEnded };
    static void endPassesLeftOpen(PassesLeftOpen when);
    // The destructor's part of the passes: one left open is ended, and the
    // frame's passes still queued are drawn now and taken out of the queues,
    // so that no command of this render texture outlives it.
    void endPassesOnDestruction();
    // The frame-drawn notice: passes left open are ended, then the saves
    // written are told.
    static void onFrameDrawn();
    // The director's end (a reset notice): passes left open are ended, then
    // every save still waiting is told, then passes those saves' callbacks
    // left open are ended. Nothing of either is left for a render texture
    // let go after the director has gone.
    static void onDirectorEnd();

    // One save asked for: what to write, whom to tell, the picture once
    // read, and the command that writes it.
    struct PendingSave;
    // Queues a save no pass of this render texture holds back: in its place
    // among the frame's commands during the frame's draw, else read now and
    // written by the next render.
    void queueSave(PendingSave& save);
    // Reads the texture into the save's record.
    void readSavePixels(PendingSave& save);
    // The texture's pixels, tightly packed RGBA, top row first when
    // flipped; false without a texture.
    bool readPixels(std::vector<unsigned char>& pixels, bool flipImage, int* width, int* height);
    // Run by the save's command: writes the file; the save waits to be told.
    void onSaveToFile(PendingSave& save);
    // Tells the save's callback (the full path when the file was written,
    // else an empty path) and ends the save.
    void tellSave(PendingSave& save);
    // The save has ended: its record may be used again.
    void endSave(PendingSave& save);
    // A spent record, or a new one.
    PendingSave& takeSaveRecord();
    // The waiting save asked for first, over all render textures (only the
    // written ones when asked); null when there is none.
    static PendingSave* firstWaitingSave(bool writtenOnly, RenderTexture** owner);
    // Once the frame has drawn everything: the saves its renders wrote are
    // told, first asked first told.
    static void tellWrittenSaves();
    // When the director ends, every save still waiting is told, first asked
    // first told: no render follows.
    static void endWaitingSaves();
    // Drops this render texture from the list of those with waiting saves.
    void forgetWaitingSaves();

    // The director's projection again, shrunk so that the window maps onto the texture.
    void applyOffscreenProjection();
    // Attaches the copy texture, clears it and attaches the texture again.
    void clearTextureCopy();

    Rect _rtTextureRect;
    Rect _fullRect;
    Rect _fullviewPort;
    GLuint _FBO = 0;
    GLuint _depthRenderBuffer = 0;
    GLint _oldFBO = 0;
    Texture2D* _texture = nullptr;      // owned through the sprite
    Texture2D* _textureCopy = nullptr;  // retained
    Texture2D::PixelFormat _pixelFormat = Texture2D::PixelFormat::RGBA8888;

    GLbitfield _clearFlags = 0;
    ColorRGBAFloat _clearColor;
    float _clearDepth = 0.0f;
    int _clearStencil = 0;
    bool _autoDraw = false;

    Sprite* _sprite = nullptr;  // retained, and a child

    // Passes joining the frame's commands, one record a pass of the frame's
    // draw; a record is used again once its group's queue has been drawn.
    std::vector<std::unique_ptr<PassCommands>> _framePasses;
    PassCommands _passNow;  // drawn by its end
    // The pass open now (a frame pass or the one drawn by its end), null
    // when none is.
    PassCommands* _openPass = nullptr;
    // Begins of the open pass not yet ended, its own and those that joined it.
    int _openPasses = 0;
    // The open pass is drawn by its end, and that draw is under way.
    bool _drawingPassNow = false;
    // Begins refused while the pass was drawn, whose ends are ignored.
    int _refusedPasses = 0;
    CustomCommand _clearCommand;  // automatic drawing, which is never on

    // Every save record made, waiting or spent; spent ones are used again.
    // The render texture holds itself once for each waiting save.
    std::vector<std::unique_ptr<PendingSave>> _saves;
    int _waitingSaves = 0;
    // Saves asked for during the pass under way, in the order asked: they
    // read the texture as the pass leaves it.
    std::vector<PendingSave*> _savesAtPassEnd;
};

}  // namespace tessel
