;; Two workers count in one shared memory: each adds 1 to the 32-bit counter
;; at address 0, `times` times, every addition an atomic read-modify-write.
;; With memory that is really shared and additions that are atomic, the
;; counter ends at the sum of both workers' times.
(module
  (import "env" "memory" (memory 1 1 shared))
  (func (export "count") (param $times i32)
    (block $done
      (loop $next
        (br_if $done (i32.eqz (local.get $times)))
        (drop (i32.atomic.rmw.add (i32.const 0) (i32.const 1)))
        (local.set $times (i32.sub (local.get $times) (i32.const 1)))
        (br $next)))))
