import QtQuick 2.15
import QtQuick.Scene3D 2.15
import Qt3D.Core 2.15
import Qt3D.Render 2.15
import Qt3D.Extras 2.15
import Vesk 1.0

// The book's 3-D space: a camera that puts the page at (startX, startY), pageHeight tall, where the
// window shows it (one scene unit a pixel at the page's depth, y pointing up), and one light. The
// page entities given to it hang below its root entity.
Scene3D {
    id: scene

    property real startX: 0
    property real startY: 0
    property real pageHeight: 0
    // The camera frames an area `frameWidth` wide, as tall as this item, of which this item shows the
    // columns from `frameX` on: a narrower item draws the same picture, only less of it.
    property real frameX: 0
    property real frameWidth: width
    readonly property real fieldOfView: 60
    // From the camera to the pages' plane, where a scene unit is a pixel.
    readonly property real cameraDistance: 2 * pageHeight / Math.tan(fieldOfView * Math.PI / 180)
    readonly property vector3d lightDirection: light.worldDirection
    property alias camera: book_camera
    default property alias pages: root_entity.data

    // The pages' edges are their pictures' own; a multisampled frame costs about twice as much to
    // render in software.
    multisample: false

    // Hidden, the scene lets the window rest.
    readonly property ScenePause pause: ScenePause {
        scene: scene
        paused: !scene.visible
    }

    // Emitted once the scene has rendered, into the picture this item shows, a frame of everything
    // it held when awaitFrame() gave `serial`.
    signal drawn(int serial)

    property int lastSerial: 0
    // Until they answer, the capture replies are ours to keep.
    property var waitingReplies: []

    // A scene that comes back into view first shows the picture it last rendered, stretched over
    // its new area, and renders anew one frame later; one that has never been shown takes several
    // frames to build itself. What the scene shows is known to be current once a frame rendered
    // after this call has come out of the frame graph: a one-pixel capture tells.
    function awaitFrame() {
        var serial = ++lastSerial
        var reply = capture.requestCapture(Qt.rect(0, 0, 1, 1))
        waitingReplies.push(reply)
        reply.completed.connect(function() {
            var at = waitingReplies.indexOf(reply)
            if (at >= 0)
                waitingReplies.splice(at, 1)
            // The reply comes while the window prepares a frame, after the scene has taken over
            // what is to be drawn in it: what the answer changes waits for the next frame, or this
            // one would show the scene's area changed with its picture not.
            Qt.callLater(scene.drawn, serial)
        })
        return serial
    }

    Entity {
        id: root_entity
        components: [
            RenderSettings {
                renderPolicy: RenderSettings.OnDemand
                activeFrameGraph: RenderCapture {
                    id: capture
                    ForwardRenderer {
                        clearColor: "transparent"
                        camera: Camera {
                            id: book_camera
                            // The perspective of a field of view of `fieldOfView` over the whole frame,
                            // cut to this item's columns.
                            readonly property real halfHeight: nearPlane * Math.tan(scene.fieldOfView * Math.PI / 360)
                            readonly property real halfWidth: halfHeight * scene.frameWidth / Math.max(1, scene.height)
                            projectionType: CameraLens.FrustumProjection
                            left: halfWidth * (2 * scene.frameX / Math.max(1, scene.frameWidth) - 1)
                            right: halfWidth * (2 * (scene.frameX + scene.width) / Math.max(1, scene.frameWidth) - 1)
                            bottom: -halfHeight
                            top: halfHeight
                            nearPlane: 100
                            farPlane: 5000
                            position: Qt.vector3d(scene.startX, scene.startY + scene.pageHeight / 2, scene.cameraDistance)
                            viewCenter: Qt.vector3d(scene.startX, scene.startY + scene.pageHeight / 2, 0)
                            upVector: Qt.vector3d(0, 1, 0)
                        }
                    }
                }
            }
        ]

        Entity {
            components: [
                DirectionalLight {
                    id: light
                    worldDirection: Qt.vector3d(0, 0, -1)
                },
                Transform {
                    translation: Qt.vector3d(scene.startX, scene.startY + scene.pageHeight / 2, 1200)
                }
            ]
        }
    }
}
