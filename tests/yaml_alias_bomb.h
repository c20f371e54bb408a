#pragma once
// Nine levels of nine aliases to the level below: 324 bytes naming 9^9 texts. Every reader of
// YAML in the program must refuse it without expanding it.
inline constexpr char kYamlAliasBomb[] = "a: &a [\"x\",\"x\",\"x\",\"x\",\"x\",\"x\",\"x\",\"x\",\"x\"]\n"
                                         "b: &b [*a,*a,*a,*a,*a,*a,*a,*a,*a]\n"
                                         "c: &c [*b,*b,*b,*b,*b,*b,*b,*b,*b]\n"
                                         "d: &d [*c,*c,*c,*c,*c,*c,*c,*c,*c]\n"
                                         "e: &e [*d,*d,*d,*d,*d,*d,*d,*d,*d]\n"
                                         "f: &f [*e,*e,*e,*e,*e,*e,*e,*e,*e]\n"
                                         "g: &g [*f,*f,*f,*f,*f,*f,*f,*f,*f]\n"
                                         "h: &h [*g,*g,*g,*g,*g,*g,*g,*g,*g]\n"
                                         "i: &i [*h,*h,*h,*h,*h,*h,*h,*h,*h]\n";
