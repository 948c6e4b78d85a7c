/*
 * Compile-time checks that the hand-written numbers in BlendFunc match the GL headers: GLenum must
 * be an unsigned type the size of uint32_t, and each named constant must equal its GL factor pair.
 */
#include "tessel/math/blend_func.h"

#include <GLES2/gl2.h>

#include <type_traits>

namespace tessel {

static_assert(sizeof(GLenum) == sizeof(uint32_t) && std::is_unsigned<GLenum>::value,
              "blend factors are stored as GL enums");
static_assert(BlendFunc::NO_BLEND.src == GL_ONE && BlendFunc::NO_BLEND.dst == GL_ZERO, "");
static_assert(BlendFunc::PREMULTIPLIED_ALPHA.src == GL_ONE &&
                  BlendFunc::PREMULTIPLIED_ALPHA.dst == GL_ONE_MINUS_SRC_ALPHA, "");
static_assert(BlendFunc::STRAIGHT_ALPHA.src == GL_SRC_ALPHA &&
                  BlendFunc::STRAIGHT_ALPHA.dst == GL_ONE_MINUS_SRC_ALPHA, "");
static_assert(BlendFunc::ADDITIVE_ALPHA.src == GL_SRC_ALPHA && BlendFunc::ADDITIVE_ALPHA.dst == GL_ONE, "");

}  // namespace tessel
