# Makes the maskable variant of the game's icon for the web app manifest: the icon shrunk to 80 % on a
# square of its own background green, so that whatever shape a phone cuts the icon to (a circle, a
# squircle) keeps all of the picture: the safe zone of a maskable icon is the centred circle of 40 %
# of its size.
#   cmake -DIN=packaging/towsmash.svg -DOUT=maskable.svg -P tools/web/maskable-icon.cmake
file(READ "${IN}" svg)
string(REGEX MATCH "<svg[^>]*viewBox=\"0 0 ([0-9]+) ([0-9]+)\"[^>]*>" root "${svg}")
if(NOT root OR NOT CMAKE_MATCH_1 STREQUAL CMAKE_MATCH_2)
  message(FATAL_ERROR "${IN}: expected a square icon with viewBox=\"0 0 N N\"")
endif()
set(n ${CMAKE_MATCH_1})
math(EXPR half "${n} / 2")
# The icon's own rounded square is this green; the cut-off corners take it too.
set(background "#139a0b")
string(REPLACE "${root}"
  "${root}<rect width=\"${n}\" height=\"${n}\" fill=\"${background}\"/><g transform=\"translate(${half} ${half}) scale(0.8) translate(-${half} -${half})\">"
  svg "${svg}")
string(REPLACE "</svg>" "</g></svg>" svg "${svg}")
file(WRITE "${OUT}" "${svg}")
