/*
 * Lists the named properties of the three interpretation records.
 */
#include "ui/bridges/objects/TranslateObjects.h"

// P supplies the class name; each #undef lets the next class redefine it.
#define P(member) KQ_PROPERTY(TranslateLanguageObj, member)
KQ_PROPERTIES(TranslateLanguageObj, P(lan_code), P(lan_desc))
#undef P

#define P(member) KQ_PROPERTY(TranslateInfoObj, member)
KQ_PROPERTIES(TranslateInfoObj, P(src_lan), P(dst_lan), P(user_id))
#undef P

#define P(member) KQ_PROPERTY(TranslateAudioInfoObj, member)
KQ_PROPERTIES(TranslateAudioInfoObj, P(user_id), P(is_translate_user), P(audio_channel), P(pause))
#undef P
