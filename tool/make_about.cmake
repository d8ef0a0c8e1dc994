# Writes the notes page: the notice in INTRO followed by the LGPL-3 and GPL-3
# texts, each blank-line separated paragraph of them as one HTML paragraph.
function(license_html file title out)
    if(NOT EXISTS "${file}")
        message(FATAL_ERROR "licence text ${file} not found")
    endif()
    file(READ "${file}" text)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    string(STRIP "${text}" text)
    string(REGEX REPLACE "\n[ \t]*\n[ \t\n]*" "</p>\n<p>" text "${text}")
    string(REGEX REPLACE "([^>])\n" "\\1 " text "${text}")
    set(${out} "<h3>${title}</h3>\n<p>${text}</p>\n" PARENT_SCOPE)
endfunction()

file(READ "${INTRO}" intro)
license_html("${LGPL}" "GNU Lesser General Public License, version 3" lgpl)
license_html("${GPL}" "GNU General Public License, version 3" gpl)
file(WRITE "${OUT}" "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" \"http://www.w3.org/TR/REC-html40/strict.dtd\">
<html><head><meta charset=\"utf-8\"/></head>
<body style=\"font-family:'Ubuntu'; font-size:11pt;\">
${intro}${lgpl}${gpl}</body></html>
")
